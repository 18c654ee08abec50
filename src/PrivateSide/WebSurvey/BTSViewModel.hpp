#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "PrivateSide/Actions/BTSDefinition.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Reporting/PromptEventReporter.hpp"
#include "PrivateSide/WebSurvey/BTSBridgeEvent.hpp"
#include "PrivateSide/WebSurvey/BTSJavaScriptBridge.hpp"
#include "PrivateSide/WebSurvey/BTSWebViewNavigationCoordinator.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/swiftui/State.hpp"
#include "platform/uikit/UIApplication.hpp"

namespace tvm {

/// What drives one shown web survey: the screen's state, the page request, the bridge and navigation
/// coordinator, the reports, and closing. Main thread only; held by the screen.
class BTSViewModel final : public swiftui::ObservableObject {
public:
    enum class ViewState { loading, loaded, failed };

    /// The survey's settings, compared field by field.
    struct Configuration {
        std::string btsId;
        foundation::URL surveyURL;
        std::string languageCode;
        std::map<std::string, std::string> embeddedData;
        BTSCompletionCloseMode completionCloseMode = BTSCompletionCloseMode::manual;

        bool operator==(const Configuration&) const = default;
    };

    using ExternalURLOpener = std::function<void(const foundation::URL&)>;
    using VoiceOverCheck = std::function<bool()>;

    /// Asks `application` to open the URL, with no options and no completion.
    static ExternalURLOpener applicationURLOpener(uikit::UIApplication& application);
    /// Whether the platform's screen reader runs.
    static VoiceOverCheck defaultVoiceOverCheck();

    struct Dependencies {
        foundation::URLRequest surveyRequest{};
        std::shared_ptr<BTSJavaScriptBridging> javaScriptBridge{};
        std::shared_ptr<BTSWebViewNavigationCoordinating> navigationCoordinator{};
        std::string btsId{};
        BTSCompletionCloseMode completionCloseMode = BTSCompletionCloseMode::manual;
        std::shared_ptr<PromptEventReporting> eventReporter{};
        ExternalURLOpener externalURLOpener{};  // required
        VoiceOverCheck isVoiceOverRunning = defaultVoiceOverCheck();
        std::shared_ptr<TovenmarkLogProtocol> logger{};
    };

    static std::shared_ptr<BTSViewModel> make(Dependencies dependencies);

    /// Published: the screen redraws when it changes. Loading until the first navigation ends.
    swiftui::Published<ViewState> state{*this, ViewState::loading};

    const foundation::URLRequest& surveyRequest() const { return surveyRequest_; }
    const std::shared_ptr<BTSJavaScriptBridging>& javaScriptBridge() const { return javaScriptBridge_; }
    const std::shared_ptr<BTSWebViewNavigationCoordinating>& navigationCoordinator() const {
        return navigationCoordinator_;
    }
    const std::string& btsId() const { return btsId_; }
    BTSCompletionCloseMode completionCloseMode() const { return completionCloseMode_; }
    const std::shared_ptr<PromptEventReporting>& eventReporter() const { return eventReporter_; }
    /// True from the first tap inside the page.
    bool didInteractWithWebView() const { return didInteractWithWebView_; }

    /// Set by the presenter: dismisses the survey's controller.
    std::function<void()> onRequestDismiss;

    /// The screen is shown: logs "BTS displayed.", reports display once, and (re)installs the bridge's
    /// and the coordinator's callbacks, which hold this model weakly.
    void onAppear();
    /// "firstTap" marks the interaction and reports engage once; "endOfSurvey" closes the survey in the
    /// automatic close mode while the screen reader is off, and does nothing otherwise.
    void handleBridgeEvent(BTSBridgeEvent event);
    void handleLoadStateChange(BTSWebLoadState loadState);
    /// Logs "BTS closed." and asks for the dismissal.
    void close();

    explicit BTSViewModel(Dependencies dependencies);

private:
    foundation::URLRequest surveyRequest_;
    std::shared_ptr<BTSJavaScriptBridging> javaScriptBridge_;
    std::shared_ptr<BTSWebViewNavigationCoordinating> navigationCoordinator_;
    std::string btsId_;
    BTSCompletionCloseMode completionCloseMode_;
    std::shared_ptr<PromptEventReporting> eventReporter_;
    ExternalURLOpener externalURLOpener_;
    VoiceOverCheck isVoiceOverRunning_;
    std::shared_ptr<TovenmarkLogProtocol> logger_;
    bool didInteractWithWebView_ = false;
};

}  // namespace tvm
