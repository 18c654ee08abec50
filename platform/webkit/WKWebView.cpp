/*
 * Implements the headless web view. The constructor fills in a missing data store and content
 * controller, and `make` attaches the scroll view once the view is held by a shared pointer. A
 * load cancels any task in flight, records the request and makes a new navigation current. When a
 * page loader is set, it also spawns a task on the global executor, whose result is posted back to
 * the main loop and passed to `loadEnded`. `currentNavigation_` ties these steps together:
 * `stopLoading`, a newer `load` and `endNavigation` clear or replace it, so a late result no
 * longer matches and is dropped. Every delegate call goes through `callOut`.
 */
#include "platform/webkit/WKWebView.hpp"

#include <cstddef>
#include <exception>
#include <utility>

#include <fmt/format.h>
#include <boost/asio/post.hpp>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/oslog/Logger.hpp"
#include "platform/uikit/MainThreadChecker.hpp"

namespace webkit {

namespace {

// The logger is allocated once and never freed, so it outlives static destruction.
const oslog::Logger& webViewLog() {
    static const auto* logger = new oslog::Logger("com.tovenmark.platform.webkit", "webview");
    return *logger;
}

// Runs a delegate's code; what it throws is logged and goes no further.
template <typename Body>
void callOut(Body&& body, std::string_view what) noexcept {
    // Catching here keeps a throwing delegate from leaving this noexcept function, which would
    // call std::terminate.
    try {
        std::forward<Body>(body)();
    } catch (const std::exception& error) {
        webViewLog().fault(fmt::format("{} threw: {}", what, error.what()));
    } catch (...) {
        webViewLog().fault(fmt::format("{} threw", what));
    }
}

// Body bytes a page may have when its request names no limit; a bigger page fails to load.
constexpr std::size_t kMaximumPageBytes = 16u << 20;

// Holds the process-wide page loader; the mutex lets setPageLoader and pageLoader run on any
// thread.
struct PageLoaderSlot {
    std::mutex mutex;
    std::shared_ptr<foundation::URLSession> loader;
};

// Allocated once and never destroyed, so the slot outlives every web view.
PageLoaderSlot& pageLoaderSlot() {
    static auto* slot = new PageLoaderSlot();
    return *slot;
}

}  // namespace

const objc::Class& WKWebView::classObject() {
    static const objc::Class& cls = objc::classNamed("WKWebView", uikit::UIView::classObject());
    return cls;
}

WKWebView::WKWebView(const objc::Class& objcClass, const uikit::CGRect& frame,
                     WKWebViewConfiguration configuration)
    : uikit::UIView(objcClass, frame),
      configuration_(std::move(configuration)),
      scrollView_(std::make_shared<uikit::UIScrollView>()) {
    // Even a configuration whose store or controller was cleared ends up with both set;
    // simulateScriptMessage relies on the controller being non-null.
    if (!configuration_.websiteDataStore)
        configuration_.websiteDataStore = WKWebsiteDataStore::defaultDataStore();
    if (!configuration_.userContentController)
        configuration_.userContentController = std::make_shared<WKUserContentController>();
}

std::shared_ptr<WKWebView> WKWebView::make(const uikit::CGRect& frame, WKWebViewConfiguration configuration) {
    // The constructor is protected, so make_shared cannot reach it. Holding the view in a
    // shared_ptr here is what lets `load` and `simulateScriptMessage` call shared_from_this.
    std::shared_ptr<WKWebView> webView(new WKWebView(classObject(), frame, std::move(configuration)));
    // The scroll view takes the web view's size at origin zero: a frame at (20, 40) sized 320×480
    // gives a scroll view at (0, 0) sized 320×480.
    webView->scrollView_->setFrame(uikit::CGRect{{0, 0}, frame.size});
    webView->addSubview(webView->scrollView_);
    return webView;
}

WKWebView::~WKWebView() {
    // A result already posted by the cancelled task finds `weakSelf` expired and is dropped.
    if (loadTask_) loadTask_->cancel();
}

void WKWebView::setPageLoader(std::shared_ptr<foundation::URLSession> loader) {
    auto& slot = pageLoaderSlot();
    std::lock_guard lock(slot.mutex);
    slot.loader = std::move(loader);
}

std::shared_ptr<foundation::URLSession> WKWebView::pageLoader() {
    auto& slot = pageLoaderSlot();
    std::lock_guard lock(slot.mutex);
    return slot.loader;
}

std::shared_ptr<WKNavigation> WKWebView::load(foundation::URLRequest request) {
    uikit::checkMainThread("-[WKWebView loadRequest:]");
    if (loadTask_) loadTask_->cancel();  // a new load replaces the one in flight
    // Cleared even when no loader is set, so no earlier task handle survives a new load.
    loadTask_.reset();
    // The request is copied before the limit is filled in, so `loadedRequests` shows it as the
    // caller built it.
    loadedRequests_.push_back(request);
    // A request whose limit tests false gets kMaximumPageBytes, 16 << 20 = 16,777,216 bytes.
    if (!request.maximumResponseBytes()) request.setMaximumResponseBytes(kMaximumPageBytes);
    url_ = request.url();
    auto navigation = std::make_shared<WKNavigation>();
    // Later notices are matched by this object's identity. `lastNavigation_` keeps it after the
    // load ends, so the test drivers still have a navigation to name.
    currentNavigation_ = navigation;
    lastNavigation_ = navigation;
    // The loader is read once, under the slot's lock; replacing it later does not affect this
    // load.
    if (auto loader = pageLoader()) {
        // The task gets only a weak pointer, so a pending load does not keep the view alive.
        std::weak_ptr<WKWebView> weakSelf = std::static_pointer_cast<WKWebView>(shared_from_this());
        auto body = [loader, request = std::move(request), weakSelf,
                     navigation]() -> concurrency::Task<void> {
            auto result = co_await loader->data(request);
            auto deliver = [weakSelf, navigation, result = std::move(result)] {
                if (auto self = weakSelf.lock()) self->loadEnded(navigation, result);
            };
            // The result is handled on the main loop, where the view's fields are read and
            // written.
            boost::asio::post(concurrency::MainLoop::shared().executor(), std::move(deliver));
        };
        loadTask_ = concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(body));
    }
    return navigation;
}

void WKWebView::stopLoading() {
    uikit::checkMainThread("-[WKWebView stopLoading]");
    // The count is incremented even when nothing is loading. Clearing `currentNavigation_`
    // silences any result the cancelled task still posts.
    ++stopLoadingCount_;
    if (loadTask_) loadTask_->cancel();
    loadTask_.reset();
    currentNavigation_.reset();
}

void WKWebView::endNavigation(const std::shared_ptr<WKNavigation>& navigation) {
    if (currentNavigation_ == navigation) {
        currentNavigation_.reset();
        loadTask_.reset();
    }
}

void WKWebView::loadEnded(const std::shared_ptr<WKNavigation>& navigation,
                          const foundation::URLSessionResult& result) {
    // A load that was stopped or replaced reports nothing.
    if (currentNavigation_ != navigation) return;
    // The navigation is ended before the delegate hears of it. isLoading() is therefore already
    // false inside the callback, and a load the callback starts is not cleared.
    endNavigation(navigation);
    auto delegate = navigationDelegate();
    if (!delegate) return;
    if (result) {
        callOut([&] { delegate->didFinishNavigation(*this, navigation.get()); }, "A navigation delegate");
    } else {
        callOut([&] { delegate->didFailProvisionalNavigation(*this, navigation.get(), result.error()); },
                "A navigation delegate");
    }
}

// Before any URL is shown, the frame keeps a default request and security origin. After that, a
// missing scheme or host becomes an empty string and a missing port becomes 0.
WKFrameInfo WKWebView::mainFrameInfo() const {
    WKFrameInfo frame;
    frame.isMainFrame = true;
    if (url_) {
        frame.request = foundation::URLRequest(*url_);
        frame.securityOrigin = WKSecurityOrigin{url_->scheme().value_or(""), url_->host().value_or(""),
                                                url_->port().value_or(0)};
    }
    return frame;
}

std::shared_ptr<const WKWebView::PolicyDecision> WKWebView::simulateNavigationAction(
    std::optional<foundation::URL> url, WKNavigationType type, bool mainFrame) {
    uikit::checkMainThread("WKWebView navigation action");
    // The handler holds the decision too, so a delegate may call it after this method returns and
    // the caller still sees the answer.
    auto decision = std::make_shared<PolicyDecision>();
    WKNavigationAction action;
    action.request.setURL(std::move(url));
    action.navigationType = type;
    action.sourceFrame = mainFrameInfo();
    WKFrameInfo target = mainFrameInfo();
    target.isMainFrame = mainFrame;
    action.targetFrame = target;
    auto handler = [decision](WKNavigationActionPolicy policy) {
        // Every call is counted but only the first policy is kept: allow and then cancel leaves
        // policy allow with calls 2.
        ++decision->calls;
        if (!decision->policy) decision->policy = policy;
    };
    if (auto delegate = navigationDelegate()) {
        callOut([&] { delegate->decidePolicyForNavigationAction(*this, action, handler); },
                "A navigation delegate");
    } else {
        // Without a delegate the action is allowed, with calls 1.
        handler(WKNavigationActionPolicy::allow);
    }
    return decision;
}

void WKWebView::simulateFinish() {
    // Names the load in flight, or else the last one; endNavigation clears state only when that
    // navigation is the current one.
    auto navigation = currentNavigation_ ? currentNavigation_ : lastNavigation_;
    endNavigation(navigation);
    if (auto delegate = navigationDelegate())
        callOut([&] { delegate->didFinishNavigation(*this, navigation.get()); }, "A navigation delegate");
}

void WKWebView::simulateProvisionalFailure(foundation::URLError error) {
    auto navigation = currentNavigation_ ? currentNavigation_ : lastNavigation_;
    endNavigation(navigation);
    if (auto delegate = navigationDelegate())
        callOut([&] { delegate->didFailProvisionalNavigation(*this, navigation.get(), error); },
                "A navigation delegate");
}

void WKWebView::simulateFailure(foundation::URLError error) {
    auto navigation = currentNavigation_ ? currentNavigation_ : lastNavigation_;
    endNavigation(navigation);
    if (auto delegate = navigationDelegate())
        callOut([&] { delegate->didFailNavigation(*this, navigation.get(), error); },
                "A navigation delegate");
}

bool WKWebView::simulateScriptMessage(const std::string& name, nlohmann::json body, WKFrameInfo frame) {
    uikit::checkMainThread("WKWebView script message");
    // The constructor made sure a controller exists, so it is used without a check.
    const auto controller = configuration_.userContentController;
    const WKScriptMessage message(name, std::move(body), std::move(frame),
                                  std::static_pointer_cast<WKWebView>(shared_from_this()));
    return controller->deliver(message);
}

std::shared_ptr<WKWebView> WKWebView::simulateNewWindowRequest(std::optional<foundation::URL> url,
                                                               WKNavigationType type) {
    uikit::checkMainThread("WKWebView new window request");
    WKNavigationAction action;
    action.request.setURL(std::move(url));
    action.navigationType = type;
    action.sourceFrame = mainFrameInfo();
    // The target frame is left empty, unlike in simulateNavigationAction, which always sets one.
    action.targetFrame = std::nullopt;
    std::shared_ptr<WKWebView> made;
    if (auto delegate = uiDelegate()) {
        // If the delegate throws, `made` stays null and the caller sees no window.
        callOut([&] { made = delegate->createWebView(*this, configuration_, action, WKWindowFeatures{}); },
                "A UI delegate");
    }
    return made;
}

}  // namespace webkit
