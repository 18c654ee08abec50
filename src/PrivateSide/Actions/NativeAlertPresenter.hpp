#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/ActionModel/NativeAlertConfigBuilder.hpp"
#include "PrivateSide/Actions/PromptPresenting.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "platform/concurrency/Executor.hpp"

namespace uikit {
class UIAlertController;
class UIView;
class UIViewController;
}  // namespace uikit

namespace tvm {

/// The alert's tint from its preferred buttons, as red, green and blue in 0...1: the last preferred
/// button decides, and one without a valid "#RRGGBB" text (exactly six characters after "#", read as a
/// hexadecimal number the way the platform's scanner reads one) clears it. Default and cancel buttons
/// never count.
std::optional<std::array<double, 3>> preferredTintColor(const std::vector<NativeAlertButton>& buttons);

/// Shows a native alert and waits for the user.
class NativeAlertPresenting {
public:
    virtual ~NativeAlertPresenting() = default;
    /// Runs on the main actor. Calls `onShown` once the alert is on screen, and answers the user's
    /// choice; none when the alert could not be shown or the wait was cancelled.
    virtual concurrency::Task<std::optional<NativeAlertInteraction>> present(
        NativeAlertConfig config, std::shared_ptr<uikit::UIViewController> root,
        std::function<void()> onShown) = 0;
};

/// Shows a native alert over a controller and waits for the user. Keeps no state between calls.
/// Registered as the feedback feature's presenter of native alerts.
class NativeAlertPresenter final : public NativeAlertPresenting, public PromptPresenting {
public:
    /// `mainExecutor`: the main actor, where a cancelled alert is taken away.
    NativeAlertPresenter(Required<TovenmarkLogProtocol> logger, concurrency::Executor mainExecutor);

    /// Main actor. Refuses (none, one error line) when `root` is already presenting, being presented or
    /// being dismissed. Otherwise presents the alert and answers the tapped button; none when the task is
    /// cancelled, which takes the alert away without animation. The first resolution wins; a later one
    /// is logged and dropped.
    concurrency::Task<std::optional<NativeAlertInteraction>> present(
        NativeAlertConfig config, std::shared_ptr<uikit::UIViewController> root,
        std::function<void()> onShown) override;
    /// The feedback feature's entry: an alert's content goes to the call above, which reports display
    /// once the alert is on screen; the user's choice is then reported as engage (a button) or dismiss
    /// (the cancel button). Nothing else is shown; a cancelled wait reports nothing more.
    concurrency::Task<PromptOutcome> present(PromptRequest request) override;

    /// The alert for `config`: one action per button in order (cancel style for the cancel button), the
    /// last preferred button as preferred action, the preferred tint, "t_tvm_popOverBody" on its view.
    /// Each action answers its interaction through `resolve`.
    static std::shared_ptr<uikit::UIAlertController> makeAlertController(
        const NativeAlertConfig& config, std::function<void(NativeAlertInteraction)> resolve);

    /// Gives the alert's title, body and button labels their identifiers; a button's goes to the nearest
    /// accessibility element above its label, else the label.
    static void assignAccessibilityIdentifiers(uikit::UIView& alertView, const NativeAlertConfig& config);

private:
    Required<TovenmarkLogProtocol> logger_;
    concurrency::Executor mainExecutor_;
};

}  // namespace tvm
