/*
 * Acts as the survey web view's navigation and UI delegate: it keeps navigation inside the page,
 * sends outside links elsewhere, and passes on load results. `attach` installs it as the delegate.
 * WebKit then calls the policy, finish/fail and new-window hooks, which route URLs to
 * `onOpenExternalURL_` and load results to `onLoadStateChange_`. A result that arrives before any
 * handler is set is kept in `unreportedLoadState_` and replayed when a handler is set. `detach`
 * drops both handlers and that pending result.
 */
#include "PrivateSide/WebSurvey/BTSWebViewNavigationCoordinator.hpp"

#include <utility>

#include <boost/asio/post.hpp>

#include "platform/objc/Runtime.hpp"

namespace tvm {

const objc::Class& BTSWebViewNavigationCoordinator::classObject() {
    // The class is looked up once, in a function-local static, with the runtime's root class as
    // its superclass, and every instance shares it.
    static const objc::Class& cls =
        objc::classNamed("BTSWebViewNavigationCoordinator",
                         *objc::Runtime::shared().lookUpClass(objc::Runtime::rootClassName));
    return cls;
}

BTSWebViewNavigationCoordinator::BTSWebViewNavigationCoordinator(Required<TovenmarkLogProtocol> logger,
                                                                 concurrency::Executor mainExecutor)
    : objc::Object(classObject()), logger_(std::move(logger)), mainExecutor_(std::move(mainExecutor)) {}

bool BTSWebViewNavigationCoordinator::isSameDocument(const foundation::URL& url,
                                                     const webkit::WKWebView& webView) {
    const auto& shown = webView.url();
    if (!shown) return false;
    return url.scheme() == shown->scheme() && url.host() == shown->host() && url.path() == shown->path();
}

void BTSWebViewNavigationCoordinator::attach(webkit::WKWebView& webView) {
    // The web view gets weak references, so it never keeps the coordinator alive.
    webView.setNavigationDelegate(weak_from_this());
    webView.setUIDelegate(weak_from_this());
}

void BTSWebViewNavigationCoordinator::detach(webkit::WKWebView& webView) {
    // Each delegate is cleared only if it is still this object, so a delegate someone else
    // installed after attach is left in place.
    if (webView.navigationDelegate().get() == static_cast<webkit::WKNavigationDelegate*>(this))
        webView.setNavigationDelegate({});
    if (webView.uiDelegate().get() == static_cast<webkit::WKUIDelegate*>(this)) webView.setUIDelegate({});
    onLoadStateChange_ = nullptr;
    // Dropping the pending state keeps a load result from the detached web view away from any
    // handler set later.
    unreportedLoadState_.reset();
    onOpenExternalURL_ = nullptr;
}

void BTSWebViewNavigationCoordinator::decidePolicyForNavigationAction(
    webkit::WKWebView& webView, const webkit::WKNavigationAction& action,
    std::function<void(webkit::WKNavigationActionPolicy)> decisionHandler) {
    // Strong references to the coordinator and the web view are captured, so both stay alive until
    // the posted decision runs, even if the screen is torn down in the meantime.
    auto self = shared_from_this();
    auto view = std::static_pointer_cast<webkit::WKWebView>(webView.shared_from_this());
    auto decide = [self, view, url = action.request.url(), type = action.navigationType,
                   decisionHandler = std::move(decisionHandler)] {
        auto policy = webkit::WKNavigationActionPolicy::allow;
        if (url && type == webkit::WKNavigationType::linkActivated && !isSameDocument(*url, *view)) {
            if (self->onOpenExternalURL_) {
                // The handler is copied before the call, so replacing or clearing it during the
                // call cannot destroy it mid-call.
                auto open = self->onOpenExternalURL_;
                open(*url);
            }
            policy = webkit::WKNavigationActionPolicy::cancel;
        }
        // Every path reaches this call, so the decision handler runs once per navigation action.
        decisionHandler(policy);
    };
    // Posting defers the answer to a later turn of the main executor rather than answering inside
    // the delegate call.
    boost::asio::post(mainExecutor_, std::move(decide));
}

void BTSWebViewNavigationCoordinator::setOnLoadStateChange(LoadStateHandler handler) {
    onLoadStateChange_ = std::move(handler);
    // At most one stored result is delivered, and it is the latest, because `loadStateChanged`
    // keeps only the last state.
    if (onLoadStateChange_ && unreportedLoadState_) {
        const auto state = *unreportedLoadState_;
        unreportedLoadState_.reset();
        loadStateChanged(state);
    }
}

void BTSWebViewNavigationCoordinator::loadStateChanged(BTSWebLoadState state) {
    if (!onLoadStateChange_) {
        // Only the most recent state is kept. For example, failed followed by loaded before any
        // handler is set leaves just loaded.
        unreportedLoadState_ = state;
        return;
    }
    auto handler = onLoadStateChange_;
    handler(state);
}

void BTSWebViewNavigationCoordinator::didFinishNavigation(webkit::WKWebView& /*webView*/,
                                                          const webkit::WKNavigation* /*navigation*/) {
    loadStateChanged(BTSWebLoadState::loaded);
}

void BTSWebViewNavigationCoordinator::didFailProvisionalNavigation(webkit::WKWebView& /*webView*/,
                                                                   const webkit::WKNavigation* /*navigation*/,
                                                                   const foundation::URLError& error) {
    logger_->logError(LogTag::voc, "BTS web view provisional navigation failed.", {{"reason", error.text()}},
                      true);
    loadStateChanged(BTSWebLoadState::failed);
}

void BTSWebViewNavigationCoordinator::didFailNavigation(webkit::WKWebView& /*webView*/,
                                                        const webkit::WKNavigation* /*navigation*/,
                                                        const foundation::URLError& error) {
    logger_->logError(LogTag::voc, "BTS web view navigation failed.", {{"reason", error.text()}}, true);
    loadStateChanged(BTSWebLoadState::failed);
}

std::shared_ptr<webkit::WKWebView> BTSWebViewNavigationCoordinator::createWebView(
    webkit::WKWebView& /*webView*/, const webkit::WKWebViewConfiguration& /*configuration*/,
    const webkit::WKNavigationAction& action, const webkit::WKWindowFeatures& /*features*/) {
    // The URL goes to the external handler only when both the URL and the handler exist.
    if (const auto& url = action.request.url(); url && onOpenExternalURL_) {
        auto open = onOpenExternalURL_;
        open(*url);
    }
    // Returning null tells WebKit to open no new window, whether or not the URL was handed on.
    return nullptr;
}

}  // namespace tvm
