#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "PrivateSide/Actions/BTSDefinition.hpp"
#include "PrivateSide/Actions/EmbeddedDataProcessor.hpp"
#include "PrivateSide/Actions/LegacyNAFDefinition.hpp"
#include "PrivateSide/Actions/NAFDefinition.hpp"
#include "PrivateSide/Actions/NativeAlertConfigBuilder.hpp"
#include "platform/concurrency/Task.hpp"

namespace uikit {
class UIViewController;
}  // namespace uikit

namespace tvm {

// What the feedback feature hands a screen to, and how a shown screen reports. Every presenter decides
// for itself whether it can present: each refuses when the root controller is being presented, being
// dismissed or already presents another screen, so that a refusal is never counted as a display.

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

/// Shows a legacy-format form in the embedded feedback dialog.
class LegacyNAFPresenting {
public:
    virtual ~LegacyNAFPresenting() = default;
    /// Called on the main actor. Answers whether the dialog is being presented over `root`; it also
    /// refuses when `root`'s view is not in a window.
    virtual bool present(const LegacyNAFDefinition& definition,
                         const std::shared_ptr<uikit::UIViewController>& root, const std::string& interceptId,
                         const std::string& languageCode, const EmbeddedDataValues& embeddedData) = 0;
};

/// Shows a native form as a sheet.
class NAFPresenting {
public:
    virtual ~NAFPresenting() = default;
    /// Called on the main actor. Answers whether the sheet is being presented over `root`; the
    /// presenter reports display through `eventReporter` once the presentation has completed.
    virtual bool present(const NAFDefinition& definition,
                         const std::shared_ptr<uikit::UIViewController>& root,
                         std::shared_ptr<NAFEventReporting> eventReporter, const std::string& languageCode,
                         const EmbeddedDataValues& embeddedData) = 0;
};

/// Shows a web survey over the full screen.
class BTSPresenting {
public:
    virtual ~BTSPresenting() = default;
    /// Runs on the main actor; answers whether the survey was presented over `root`.
    virtual concurrency::Task<bool> present(BTSDefinition definition,
                                            std::shared_ptr<uikit::UIViewController> root,
                                            std::string interceptId, std::string languageCode,
                                            EmbeddedDataValues embeddedData) = 0;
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
