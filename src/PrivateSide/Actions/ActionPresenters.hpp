#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "PrivateSide/ActionModel/EmbeddedDataProcessor.hpp"
#include "PrivateSide/ActionModel/NativeAlertConfigBuilder.hpp"
#include "PrivateSide/Actions/ActionDefinitionResult.hpp"
#include "platform/concurrency/Task.hpp"

namespace uikit {
class UIViewController;
}  // namespace uikit

namespace tvm {

// What the feedback feature hands a screen to, and how a shown screen reports. Every presenter decides
// for itself whether it can present: each refuses when the root controller is being presented, being
// dismissed or already presents another screen (the screens' presenters through
// `PromptTransition::canPresentOver`), so that a refusal is never counted as a display.

/// The interaction reports of one displayed form; each operation is sent at most once per form.
class NAFEventReporting {
public:
    virtual ~NAFEventReporting() = default;
    virtual void reportDisplay() = 0;
    virtual void reportEngage() = 0;
    virtual void reportSubmit() = 0;
    virtual void reportDismiss() = 0;
};

/// The interaction reports of native alerts.
class NativeAlertEventReporting {
public:
    virtual ~NativeAlertEventReporting() = default;
    virtual void reportDisplay(const std::string& interceptId) = 0;
    virtual void reportEngage(const std::string& interceptId) = 0;
    virtual void reportDismiss(const std::string& interceptId) = 0;
};

/// Everything an action's screen is shown with: the definition of the presenter's kind, the root
/// controller to present from, the ids, the survey language, the intercept's embedded data, and the
/// form's event reporter for the kinds that have one (the legacy and the native form; none for web
/// surveys, which report for themselves).
struct ActionDisplayRequest {
    ActionDefinitionResult definition;
    std::shared_ptr<uikit::UIViewController> root;
    std::string actionId;
    std::string interceptId;
    std::string languageCode;
    EmbeddedDataValues embeddedData;
    std::shared_ptr<NAFEventReporting> eventReporter;
};

/// Shows one kind of action: the legacy dialog, the native form sheet or the web survey. The feedback
/// feature registers one presenter per action type and hands it only definitions of that type.
class ActionPresenting {
public:
    virtual ~ActionPresenting() = default;
    /// Runs on the main actor; answers whether the screen is being presented over `request.root`.
    virtual concurrency::Task<bool> present(ActionDisplayRequest request) = 0;
};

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

}  // namespace tvm
