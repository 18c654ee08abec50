#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/webkit/WKNavigationDelegate.hpp"
#include "platform/webkit/WKScriptMessage.hpp"
#include "platform/webkit/WKWebView.hpp"
#include "platform/webkit/WKWebViewConfiguration.hpp"

namespace tvm {

/// What the screen stamps, records, reads and posts with. Its maker (the legacy interface) hands in
/// the legacy properties' survey-taken stamp, the legacy service's metric recording, the web-view
/// theme's two values and the key-window lookup of the dialog helpers; a function left empty does
/// nothing (no window: no status bar). The logger and the notification centre are required (one left
/// out is a wiring fault); the top bar's colour defaults to the default theme's white.
struct TovenmarkSurveyServices {
    using SurveyTakenStamp = std::function<void(const std::string& surveyId)>;
    using MetricRecorder = std::function<void(const std::string& metric, const std::string& id,
                                              const std::optional<std::string>& creativeId,
                                              const std::optional<std::string>& actionSetId)>;

    SurveyTakenStamp setSurveyTaken{};
    MetricRecorder recordMetric{};
    uikit::UIImageRef closeButtonImage{};
    uikit::UIColorRef topBarBackgroundColor{};
    std::function<std::shared_ptr<uikit::UIWindow>()> currentKeyWindow{};
    std::shared_ptr<TovenmarkLogProtocol> logger{};
    std::shared_ptr<foundation::NotificationCenter> notificationCenter{};

    /// The live wiring: `TovenmarkProperties::shared()`'s stamp, `VistrelService::shared()`'s metrics,
    /// the web-view theme of `LegacyTovenmark::shared()` as it is now, `currentKeyWindow()`, and the
    /// production environment's logger and notification centre.
    static TovenmarkSurveyServices standard();

    /// What a new screen gets, whichever door made it (the older facade or the object runtime): the
    /// provider's services when one is set, else `standard()`.
    static TovenmarkSurveyServices forNewScreen();
    /// Replaces `standard()` for screens made from now on (tests); an empty function restores it.
    static void setProvider(std::function<TovenmarkSurveyServices()> provider);
};

/// What the older interface declares of its survey screen: it can be closed.
class TovenmarkSurveyViewControllerProtocol {
public:
    virtual ~TovenmarkSurveyViewControllerProtocol() = default;
    virtual void closeContainer() = 0;
};

/// The older interface's survey screen: a web view under a 50-point top bar with a close button. A
/// script in the page hands the survey's id over at its end; the screen then stamps the survey as taken
/// and, when asked to, closes itself. Every appearance records a click for its intercept; every close
/// posts "TovenmarkSurveyDismissed". Main thread only.
class TovenmarkSurveyViewController final : public uikit::UIViewController,
                                            public webkit::WKUIDelegate,
                                            public TovenmarkSurveyViewControllerProtocol {
public:
    static constexpr std::string_view scriptMessageHandlerName = "ios";
    static constexpr std::string_view closeButtonAcessibilityLabel = "Close";
    static constexpr std::string_view closeButtonAccessibilityIdentifier = "surveyCloseButton";
    static constexpr std::string_view closeContainerSelector = "closeContainer";
    static constexpr std::string_view clickMetric = "T_Click";
    static constexpr double topBarHeight = 50;

    using Services = TovenmarkSurveyServices;

    /// "TovenmarkSurveyViewController" in the object runtime, with the close button's action
    /// "closeContainer".
    static const objc::Class& classObject();

    /// `initWithUrl:autoCloseSurvey:`: the screen for `url`, without ids (so it records no click).
    static std::shared_ptr<TovenmarkSurveyViewController> make(const std::string& url,
                                                               std::optional<bool> autoCloseSurvey,
                                                               Services services);
    /// `init(url:interceptID:creativeID:actionSetID:autoCloseSurvey:)`.
    static std::shared_ptr<TovenmarkSurveyViewController> make(
        const std::string& url, std::optional<std::string> interceptID, std::optional<std::string> creativeID,
        std::optional<std::string> actionSetID, std::optional<bool> autoCloseSurvey, Services services);

    /// The end-of-survey script injected into every frame of the page.
    static const std::string& endOfSurveyScriptSource();

    const std::shared_ptr<webkit::WKWebView>& webView() const { return webView_; }
    const std::shared_ptr<uikit::UIButton>& closeButton() const { return closeButton_; }
    const std::shared_ptr<uikit::UIView>& topBar() const { return topBar_; }
    const std::optional<std::string>& interceptID() const { return interceptID_; }
    const std::optional<std::string>& creativeID() const { return creativeID_; }
    const std::optional<std::string>& actionSetID() const { return actionSetID_; }
    const std::optional<webkit::WKWebViewConfiguration>& webViewConfig() const { return webViewConfig_; }
    std::optional<bool> autoCloseSurvey() const { return autoCloseSurvey_; }
    /// The height the top bar sits below (0 without a key window, scene or status bar).
    uikit::CGFloat statusBarHeight() const { return statusBarHeight_; }

    /// Records the click metric when the three ids are present, then the platform's appearance.
    void viewDidAppear(bool animated) override;
    /// Lays the bars and the web view out again once the transition has completed.
    void viewWillTransition(
        uikit::CGSize size,
        const std::shared_ptr<uikit::UIViewControllerTransitionCoordinator>& coordinator) override;

    /// A message of the page's script: a survey id from a frame of the survey's host is stamped as taken (and
    /// closes the screen when it was made to close by itself); anything else is logged and dropped.
    void userContentControllerDidReceiveScriptMessage(webkit::WKUserContentController& controller,
                                                      const webkit::WKScriptMessage& message);

    /// A page asking for a new window: unless the navigation targets the main frame (which shows it
    /// already), its request is loaded in this web view. No new web view is ever made (null).
    std::shared_ptr<webkit::WKWebView> createWebView(webkit::WKWebView& webView,
                                                     const webkit::WKWebViewConfiguration& configuration,
                                                     const webkit::WKNavigationAction& action,
                                                     const webkit::WKWindowFeatures& features) override;

    /// The close button's action: removes the script and its handler, dismisses the screen with
    /// animation and posts "TovenmarkSurveyDismissed".
    void closeContainer() override;

    class ScriptMessageProxy;

    TovenmarkSurveyViewController(std::optional<std::string> interceptID,
                                  std::optional<std::string> creativeID,
                                  std::optional<std::string> actionSetID, std::optional<bool> autoCloseSurvey,
                                  Services services);

private:
    void setUp(const std::string& url);
    void layOut();

    std::shared_ptr<webkit::WKWebView> webView_;
    std::shared_ptr<uikit::UIButton> closeButton_;
    std::shared_ptr<uikit::UIView> topBar_;
    std::optional<std::string> interceptID_;
    std::optional<std::string> creativeID_;
    std::optional<std::string> actionSetID_;
    std::optional<webkit::WKWebViewConfiguration> webViewConfig_;
    std::optional<bool> autoCloseSurvey_;
    std::string surveyHost_;  // of the survey's address: the frames whose messages may end it
    Services services_;
    std::shared_ptr<ScriptMessageProxy> scriptMessageHandler_;
    uikit::CGFloat statusBarHeight_ = 0;
};

}  // namespace tvm
