/*
 * The survey screen: a web view below a top bar with a close button, loading a survey address over
 * a dimmed backdrop. `make` constructs the screen and then `setUp` builds the views, injects a
 * script that watches the page's window messages for an end of survey, and registers a proxy that
 * forwards those messages back. A message from the survey's own host carrying an "SV_" id stamps
 * the survey as taken and, with autoClose, closes the screen. `closeContainer` removes the script
 * and handler, dismisses and posts the dismissed notification. Services come from a replaceable
 * provider, otherwise from the production environment, and the class is also registered in the
 * object runtime for older hosts.
 */
#include "Legacy/TovenmarkSurveyViewController.hpp"

#include <any>
#include <exception>
#include <mutex>
#include <utility>

#include "Legacy/LegacyTovenmark.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/Core/Composition/Environment.hpp"
#include "PrivateSide/EmbeddedFeedback/DialogDrawingHelpers.hpp"
#include "PrivateSide/EmbeddedFeedback/TovenmarkWebviewTheme.hpp"
#include "PrivateSide/Legacy/Services/LegacyRuntimeSupport.hpp"
#include "PrivateSide/Legacy/Services/TovenmarkProperties.hpp"
#include "PrivateSide/Legacy/Services/VistrelService.hpp"
#include "PrivateSide/WebSurvey/SurveyMessageOrigin.hpp"
#include "platform/concurrency/TaskContext.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIStatusBarManager.hpp"
#include "platform/uikit/UIViewControllerTransitionCoordinator.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/UIWindowScene.hpp"
#include "platform/webkit/WKUserContentController.hpp"
#include "platform/webkit/WKUserScript.hpp"

namespace tvm {

/// Stands in the content controller for the screen, which it refers to weakly: the controller holds its
/// handlers strongly until they are removed, and a screen that was never closed must still go away.
class TovenmarkSurveyViewController::ScriptMessageProxy final : public webkit::WKScriptMessageHandler {
public:
    // Holds the screen only weakly, so this proxy never keeps the screen alive.
    explicit ScriptMessageProxy(std::weak_ptr<TovenmarkSurveyViewController> screen)
        : screen_(std::move(screen)) {}

    // Once the screen is gone the lock fails and the message is dropped.
    void didReceiveScriptMessage(webkit::WKUserContentController& controller,
                                 const webkit::WKScriptMessage& message) override {
        if (auto screen = screen_.lock())
            screen->userContentControllerDidReceiveScriptMessage(controller, message);
    }

private:
    std::weak_ptr<TovenmarkSurveyViewController> screen_;
};

namespace {

// Only the top bar colour gets a default (white). The logger and notification centre are required
// because `setUp`, the message handler and `closeContainer` dereference them unconditionally.
TovenmarkSurveyViewController::Services withDefaults(TovenmarkSurveyViewController::Services services) {
    if (!services.topBarBackgroundColor) services.topBarBackgroundColor = uikit::UIColor::white();
    if (!services.logger || !services.notificationCenter)
        missingCollaborator("a survey screen needs a logger and a notification centre");
    return services;
}

// The height of the status bar of the current key window's scene; 0 without one.
uikit::CGFloat keyWindowStatusBarHeight(
    const std::function<std::shared_ptr<uikit::UIWindow>()>& currentKeyWindow) {
    // Every missing link (no provider, window, scene or status bar manager) yields 0, which puts
    // the top bar at the view's top edge.
    const auto window = currentKeyWindow ? currentKeyWindow() : nullptr;
    if (!window) return 0;
    const auto scene = window->windowScene();
    if (!scene) return 0;
    const auto manager = uikit::UIStatusBarManager::of(*scene);
    return manager ? manager->statusBarFrame().size.height : 0;
}

// Only web addresses are loaded: an address handed in by a notification must not open local files or
// run script in the page's place.
std::optional<foundation::URL> surveyURL(const std::string& text) {
    auto url = foundation::URL::make(text);
    if (!url) return std::nullopt;
    const auto scheme = url->scheme();
    if (!scheme) return std::nullopt;
    std::string lower = *scheme;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower != "https" && lower != "http") return std::nullopt;
    return url;
}

}  // namespace

// The closures capture the shared properties and metric service when this runs, not when they are
// called.
TovenmarkSurveyServices TovenmarkSurveyServices::standard() {
    const Environment& environment = productionEnvironment();
    TovenmarkSurveyServices services;
    services.setSurveyTaken = [properties = TovenmarkProperties::shared()](const std::string& surveyId) {
        properties->setSurveyTaken(surveyId);
    };
    services.recordMetric = [service = VistrelService::shared()](
                                const std::string& metric, const std::string& id,
                                const std::optional<std::string>& creativeId,
                                const std::optional<std::string>& actionSetId) {
        service->recordMetric(metric, id, creativeId, actionSetId);
    };
    // Without a theme, `closeButtonImage` keeps its default and `withDefaults` later supplies the
    // white top bar colour.
    if (const auto& theme = LegacyTovenmark::shared()->webviewTheme()) {
        services.closeButtonImage = theme->closeButtonImage;
        services.topBarBackgroundColor = theme->topBarBackgroundColor;
    }
    // The key window is looked up on every call, so the status bar height reflects the window when
    // the screen is set up.
    services.currentKeyWindow = [] { return tvm::currentKeyWindow(*productionEnvironment().application); };
    services.logger = environment.logger;
    services.notificationCenter = environment.notificationCenter;
    return services;
}

namespace {

// The mutex guards the slot. The slot is heap-allocated and never freed, so it stays usable during
// static destruction.
std::mutex providerMutex;
std::function<TovenmarkSurveyServices()>& providerSlot() {
    static auto* slot = new std::function<TovenmarkSurveyServices()>();
    return *slot;
}

}  // namespace

// The provider is copied under the lock and called outside it, so a provider that calls
// `setProvider` itself cannot deadlock. An empty provider falls back to `standard()`.
TovenmarkSurveyServices TovenmarkSurveyServices::forNewScreen() {
    std::function<TovenmarkSurveyServices()> provider;
    {
        std::lock_guard lock(providerMutex);
        provider = providerSlot();
    }
    return provider ? provider() : standard();
}

// Passing an empty function restores the standard services for later screens.
void TovenmarkSurveyServices::setProvider(std::function<TovenmarkSurveyServices()> provider) {
    std::lock_guard lock(providerMutex);
    providerSlot() = std::move(provider);
}

// The function-local static registers the class once, even if several threads call this first.
const objc::Class& TovenmarkSurveyViewController::classObject() {
    static const objc::Class& cls = []() -> const objc::Class& {
        objc::Class& created =
            objc::classNamed("TovenmarkSurveyViewController", uikit::UIViewController::classObject());
        // The catch-all turns any exception into a fault report, so nothing propagates out of the
        // runtime's call.
        created.addInstanceMethod(
            std::string(closeContainerSelector), [](objc::Object& self, const objc::Arguments&) -> std::any {
                // Sent by the close button from the platform's touch delivery.
                try {
                    if (auto* screen = dynamic_cast<TovenmarkSurveyViewController*>(&self))
                        screen->closeContainer();
                } catch (...) {
                    concurrency::reportFault("the survey screen could not be closed");
                }
                return {};
            });
        // A host of the older interface makes the screen through the runtime: an address and an optional
        // autoClose number; anything else makes nothing.
        created.addClassMethod(
            "initWithUrl:autoCloseSurvey:",
            [](const objc::Class&, const objc::Arguments& arguments) -> std::any {
                // A missing or non-string first argument makes a null object; the second argument
                // is read as the optional autoClose flag.
                const auto url = legacyruntime::stringArgument(arguments, 0);
                if (!url) return std::shared_ptr<objc::Object>();
                try {
                    // The same services as the facade's screen: it stamps its survey, wears the theme
                    // and sits below the status bar.
                    return std::shared_ptr<objc::Object>(
                        make(*url, legacyruntime::flagArgument(arguments, 1), Services::forNewScreen()));
                } catch (...) {
                    concurrency::reportFault("the survey screen could not be made");
                    return std::shared_ptr<objc::Object>();
                }
            });
        return created;
    }();
    return cls;
}

// Only stores state; no views exist until `setUp`, which `make` calls once the screen is owned by
// a shared pointer.
TovenmarkSurveyViewController::TovenmarkSurveyViewController(std::optional<std::string> interceptID,
                                                             std::optional<std::string> creativeID,
                                                             std::optional<std::string> actionSetID,
                                                             std::optional<bool> autoCloseSurvey,
                                                             Services services)
    : uikit::UIViewController(classObject()),
      closeButton_(std::make_shared<uikit::UIButton>(uikit::CGRect::make(0, 0, 50, 50))),
      interceptID_(std::move(interceptID)),
      creativeID_(std::move(creativeID)),
      actionSetID_(std::move(actionSetID)),
      autoCloseSurvey_(autoCloseSurvey),
      services_(withDefaults(std::move(services))) {}

// Without intercept, creative or action set ids, `viewDidAppear` never records the click metric
// for such a screen.
std::shared_ptr<TovenmarkSurveyViewController> TovenmarkSurveyViewController::make(
    const std::string& url, std::optional<bool> autoCloseSurvey, Services services) {
    return make(url, std::nullopt, std::nullopt, std::nullopt, autoCloseSurvey, std::move(services));
}

std::shared_ptr<TovenmarkSurveyViewController> TovenmarkSurveyViewController::make(
    const std::string& url, std::optional<std::string> interceptID, std::optional<std::string> creativeID,
    std::optional<std::string> actionSetID, std::optional<bool> autoCloseSurvey, Services services) {
    // `setUp` relies on `shared_from_this`, which works only once a shared pointer owns the
    // object, so it cannot run inside the constructor.
    auto screen = std::make_shared<TovenmarkSurveyViewController>(
        std::move(interceptID), std::move(creativeID), std::move(actionSetID), autoCloseSurvey,
        std::move(services));
    screen->setUp(url);
    return screen;
}

// Two message forms end a survey. An object whose `message` contains "endOfSurvey" posts
// `context.surveyId`. A string containing "TovenmarkEOS" is split on '|' and posts the first part
// starting with "SV_", so "TovenmarkEOS|SV_ab|x" posts "SV_ab". The handler name in the script
// must match `scriptMessageHandlerName`, or nothing arrives.
const std::string& TovenmarkSurveyViewController::endOfSurveyScriptSource() {
    static const auto* source = new std::string(R"JS((function() {
  window.addEventListener('message', function(event) {
    var data = event.data;
    var surveyId = null;
    if (data && typeof data === 'object' && typeof data.message === 'string' &&
        data.message.indexOf('endOfSurvey') !== -1) {
      surveyId = data.context ? data.context.surveyId : null;
    } else if (typeof data === 'string' && data.indexOf('TovenmarkEOS') !== -1) {
      var parts = data.split('|');
      for (var i = 0; i < parts.length; i++) {
        if (parts[i].indexOf('SV_') === 0) {
          surveyId = parts[i];
          break;
        }
      }
    }
    if (surveyId) {
      window.webkit.messageHandlers.ios.postMessage(surveyId);
    }
  });
})();
)JS");
    return *source;
}

void TovenmarkSurveyViewController::setUp(const std::string& url) {
    // Read once here. `layOut` reuses this value after rotations and does not refresh it.
    statusBarHeight_ = keyWindowStatusBarHeight(services_.currentKeyWindow);
    const auto rootView = view();

    topBar_ = std::make_shared<uikit::UIView>(
        uikit::CGRect::make(0, statusBarHeight_, rootView->frame().size.width, topBarHeight));

    webkit::WKWebViewConfiguration configuration;
    configuration.userContentController->addUserScript(webkit::WKUserScript(
        endOfSurveyScriptSource(), webkit::WKUserScriptInjectionTime::atDocumentEnd, false));
    // The content controller holds this proxy strongly; the proxy holds the screen weakly.
    scriptMessageHandler_ = std::make_shared<ScriptMessageProxy>(
        std::static_pointer_cast<TovenmarkSurveyViewController>(shared_from_this()));
    configuration.userContentController->addScriptMessageHandler(scriptMessageHandler_,
                                                                 std::string(scriptMessageHandlerName));
    // Kept so `closeContainer` can remove the script and handler from the same content controller.
    webViewConfig_ = configuration;

    webView_ = webkit::WKWebView::make(rootView->frame(), configuration);
    // The web view starts `statusBarHeight_ + topBarHeight` down and is `topBarHeight` shorter
    // than the root view, mirroring `layOut`.
    auto frame = webView_->frame();
    frame.size.height -= topBarHeight;
    frame.origin.y = statusBarHeight_ + topBarHeight;
    webView_->setFrame(frame);
    webView_->setBackgroundColor(uikit::UIColor::white()->cgColor());
    webView_->setUserInteractionEnabled(true);
    webView_->scrollView()->setAlwaysBounceVertical(false);
    webView_->scrollView()->setBackgroundColor(uikit::UIColor::clear()->cgColor());
    webView_->setOpaque(false);
    webView_->setUIDelegate(std::static_pointer_cast<TovenmarkSurveyViewController>(shared_from_this()));

    // Half-transparent black shows behind the bars and page.
    rootView->setBackgroundColor(uikit::UIColor::black()->withAlphaComponent(0.5)->cgColor());

    const auto& topBarColor = services_.topBarBackgroundColor;
    closeButton_->setImage(services_.closeButtonImage, uikit::UIControlStateNormal);
    closeButton_->setIsAccessibilityElement(true);
    closeButton_->setAccessibilityLabel(std::string(closeButtonAcessibilityLabel));
    closeButton_->setAccessibilityIdentifier(std::string(closeButtonAccessibilityIdentifier));
    // The colour is optional in the services, so each use checks it.
    if (topBarColor) closeButton_->setBackgroundColor(topBarColor->cgColor());
    closeButton_->setTitleColor(uikit::UIColor::black(), uikit::UIControlStateNormal);
    closeButton_->addTarget(shared_from_this(), std::string(closeContainerSelector),
                            uikit::UIControlEvents::touchUpInside);

    if (topBarColor) topBar_->setBackgroundColor(topBarColor->cgColor());
    topBar_->addSubview(closeButton_);
    rootView->addSubview(topBar_);
    rootView->addSubview(webView_);

    // Applies the same frames `layOut` gives after a size transition, keeping both paths
    // consistent.
    layOut();

    // A rejected address still shows the bars and close button but loads nothing, and
    // `surveyHost_` is left unset. A web address without a host stores an empty host.
    if (const auto address = surveyURL(url)) {
        surveyHost_ = address->host().value_or("");
        // Loads with the protocol's cache policy and a 60-second timeout.
        webView_->load(foundation::URLRequest(
            *address, foundation::URLRequest::CachePolicy::useProtocolCachePolicy, std::chrono::seconds(60)));
    } else {
        services_.logger->logError(LogTag::voc, "Unable to parse url", {}, true);
    }
}

// Also runs during transitions. Each view is checked because this can be called before `setUp`
// created it.
void TovenmarkSurveyViewController::layOut() {
    const auto rootView = view();
    const auto viewFrame = rootView->frame();
    if (webView_) {
        auto frame = viewFrame;
        frame.size.height -= topBarHeight;
        frame.origin.y = statusBarHeight_ + topBarHeight;
        webView_->setFrame(frame);
    }
    if (topBar_)
        topBar_->setFrame(uikit::CGRect::make(0, statusBarHeight_, viewFrame.size.width, topBarHeight));
    // The close button is always pinned to 50×50 at the top bar's origin.
    closeButton_->setFrame(uikit::CGRect::make(0, 0, 50, 50));
}

void TovenmarkSurveyViewController::viewDidAppear(bool animated) {
    // Fires on every appearance, and only when all three ids and `recordMetric` are present.
    if (interceptID_ && creativeID_ && actionSetID_)
        if (services_.recordMetric)
            services_.recordMetric(std::string(clickMetric), *interceptID_, creativeID_, actionSetID_);
    uikit::UIViewController::viewDidAppear(animated);
}

void TovenmarkSurveyViewController::viewWillTransition(
    uikit::CGSize size, const std::shared_ptr<uikit::UIViewControllerTransitionCoordinator>& coordinator) {
    uikit::UIViewController::viewWillTransition(size, coordinator);
    // Without a coordinator the screen keeps its old layout.
    if (!coordinator) return;
    // Weak, so a pending transition does not keep a dismissed screen alive.
    const std::weak_ptr<TovenmarkSurveyViewController> weakSelf =
        std::static_pointer_cast<TovenmarkSurveyViewController>(shared_from_this());
    // Relays out inside the animation block, so the frames animate with the rotation.
    coordinator->animateAlongsideTransition({}, [weakSelf](const auto&) {
        if (auto self = weakSelf.lock()) self->layOut();
    });
}

void TovenmarkSurveyViewController::userContentControllerDidReceiveScriptMessage(
    webkit::WKUserContentController& /*controller*/, const webkit::WKScriptMessage& message) {
    // Messages for any other handler name are ignored.
    if (message.name() != scriptMessageHandlerName) return;
    // The script runs in every frame, embedded third-party frames included: only a frame of the survey's
    // own host may end the survey, as on the web survey's screen.
    if (!isFromSurveyHost(message.frameInfo(), surveyHost_)) return;
    const auto& body = message.body();
    // Only a string body starting with "SV_" is accepted. "SV_12" stamps the survey, while "12" or
    // a non-string body reaches the error log below.
    if (body.is_string()) {
        const auto& surveyId = body.get_ref<const std::string&>();
        if (surveyId.starts_with("SV_")) {
            if (services_.setSurveyTaken) services_.setSurveyTaken(surveyId);
            // A nullopt or false autoClose leaves the screen open after stamping.
            if (autoCloseSurvey_ == true) closeContainer();
            return;
        }
    }
    services_.logger->logError(LogTag::voc, "Unable to set SurveyHasBeenTaken property with invalid SurveyID",
                               {}, true);
}

// Handles a page's request for a new window. A web address aimed at no frame or a non-main frame
// loads in this same web view, and returning nullptr means no second web view is ever created.
std::shared_ptr<webkit::WKWebView> TovenmarkSurveyViewController::createWebView(
    webkit::WKWebView& webView, const webkit::WKWebViewConfiguration& /*configuration*/,
    const webkit::WKNavigationAction& action, const webkit::WKWindowFeatures& /*features*/) {
    // Only web addresses, as for the survey's own: a page cannot make the screen open another scheme.
    const auto& address = action.request.url();
    const bool web = address && surveyURL(address->absoluteString()).has_value();
    if (web && (!action.targetFrame || !action.targetFrame->isMainFrame)) webView.load(action.request);
    return nullptr;
}

// Reached from the close button, the runtime selector and auto-close. Removing the handler
// releases the proxy from the content controller.
void TovenmarkSurveyViewController::closeContainer() {
    if (webViewConfig_) {
        webViewConfig_->userContentController->removeAllUserScripts();
        webViewConfig_->userContentController->removeScriptMessageHandler(scriptMessageHandlerName);
    }
    // The notification is posted right after the dismissal starts, not when it completes.
    dismiss(true);
    services_.notificationCenter->post(tovenmarkSurveyDismissedNotification());
}

}  // namespace tvm
