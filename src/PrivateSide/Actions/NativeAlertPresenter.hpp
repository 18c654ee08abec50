#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/ActionModel/NativeAlertConfigBuilder.hpp"
#include "PrivateSide/Actions/ActionPresenters.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Time/WallClock.hpp"
#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"
#include "PrivateSide/Reporting/ReportingEvent.hpp"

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

/// Shows a native alert over a controller and waits for the user. Keeps no state between calls.
class NativeAlertPresenter final : public NativeAlertPresenting {
public:
    explicit NativeAlertPresenter(std::shared_ptr<TovenmarkLogProtocol> logger);

    /// Main actor. Refuses (none, one error line) when `root` is already presenting, being presented or
    /// being dismissed. Otherwise presents the alert and answers the tapped button; none when the task is
    /// cancelled, which takes the alert away without animation. The first resolution wins; a later one
    /// is logged and dropped.
    concurrency::Task<std::optional<NativeAlertInteraction>> present(
        NativeAlertConfig config, std::shared_ptr<uikit::UIViewController> root,
        std::function<void()> onShown) override;

    /// The alert for `config`: one action per button in order (cancel style for the cancel button), the
    /// last preferred button as preferred action, the preferred tint, "t_tvm_popOverBody" on its view.
    /// Each action answers its interaction through `resolve`.
    static std::shared_ptr<uikit::UIAlertController> makeAlertController(
        const NativeAlertConfig& config, std::function<void(NativeAlertInteraction)> resolve);

    /// Gives the alert's title, body and button labels their identifiers; a button's goes to the nearest
    /// accessibility element above its label, else the label.
    static void assignAccessibilityIdentifiers(uikit::UIView& alertView, const NativeAlertConfig& config);

private:
    std::shared_ptr<TovenmarkLogProtocol> logger_;
};

/// Reports an alert's display, engage and dismiss through the interaction reporter, each with the
/// intercept's segment and the native-alert prompt's.
class NativeAlertEventReporter final : public NativeAlertEventReporting {
public:
    NativeAlertEventReporter(std::shared_ptr<BrevolaEventReporter> eventReporter, WallClock wallClock);

    void reportDisplay(const std::string& interceptId) override;
    void reportEngage(const std::string& interceptId) override;
    void reportDismiss(const std::string& interceptId) override;
    void report(OperationCategory operation, const std::string& interceptId);

private:
    std::shared_ptr<BrevolaEventReporter> eventReporter_;
    WallClock wallClock_;
};

}  // namespace tvm
