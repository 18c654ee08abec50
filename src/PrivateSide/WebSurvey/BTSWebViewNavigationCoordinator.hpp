#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/WebSurvey/BTSBridgeEvent.hpp"
#include "platform/concurrency/Executor.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/objc/Object.hpp"
#include "platform/webkit/WKNavigationDelegate.hpp"
#include "platform/webkit/WKWebView.hpp"

namespace tvm {

/// The survey web view's navigation coordinator as the view model and the web view see it.
class BTSWebViewNavigationCoordinating {
public:
    using LoadStateHandler = std::function<void(BTSWebLoadState)>;
    using ExternalURLHandler = std::function<void(const foundation::URL&)>;

    virtual ~BTSWebViewNavigationCoordinating() = default;
    virtual const LoadStateHandler& onLoadStateChange() const = 0;
    virtual void setOnLoadStateChange(LoadStateHandler handler) = 0;
    virtual const ExternalURLHandler& onOpenExternalURL() const = 0;
    virtual void setOnOpenExternalURL(ExternalURLHandler handler) = 0;
    /// Becomes the web view's navigation and UI delegate.
    virtual void attach(webkit::WKWebView& webView) = 0;
    /// Stops being the web view's delegates (where it still is) and clears both callbacks.
    virtual void detach(webkit::WKWebView& webView) = 0;
};

/// Decides which navigations stay in the survey's web view (outside links go to the system), and
/// passes on whether the page loaded. Main thread only.
class BTSWebViewNavigationCoordinator final
    : public objc::Object,
      public webkit::WKNavigationDelegate,
      public webkit::WKUIDelegate,
      public BTSWebViewNavigationCoordinating,
      public std::enable_shared_from_this<BTSWebViewNavigationCoordinator> {
public:
    static const objc::Class& classObject();

    /// `mainExecutor`: the main actor, where navigation decisions are answered.
    BTSWebViewNavigationCoordinator(Required<TovenmarkLogProtocol> logger,
                                    concurrency::Executor mainExecutor);

    /// Whether `url` names the document `webView` shows: the same scheme, host and path (exact text, a
    /// missing part equal only to a missing part); query and fragment do not count. False while the web
    /// view shows no URL.
    static bool isSameDocument(const foundation::URL& url, const webkit::WKWebView& webView);

    const LoadStateHandler& onLoadStateChange() const override { return onLoadStateChange_; }
    /// A load that ended before the handler was installed (the page can answer before the screen's
    /// appearance task has run) is handed to it at once.
    void setOnLoadStateChange(LoadStateHandler handler) override;
    const ExternalURLHandler& onOpenExternalURL() const override { return onOpenExternalURL_; }
    void setOnOpenExternalURL(ExternalURLHandler handler) override {
        onOpenExternalURL_ = std::move(handler);
    }
    void attach(webkit::WKWebView& webView) override;
    void detach(webkit::WKWebView& webView) override;

    /// Answered on a later turn of the main loop, exactly once: a request without URL is allowed; a
    /// link to another document is handed to `onOpenExternalURL` and cancelled; everything else (the
    /// first load, forms, reloads, history, script navigations, links within the document) is allowed.
    void decidePolicyForNavigationAction(
        webkit::WKWebView& webView, const webkit::WKNavigationAction& action,
        std::function<void(webkit::WKNavigationActionPolicy)> decisionHandler) override;
    void didFinishNavigation(webkit::WKWebView& webView, const webkit::WKNavigation* navigation) override;
    void didFailProvisionalNavigation(webkit::WKWebView& webView, const webkit::WKNavigation* navigation,
                                      const foundation::URLError& error) override;
    void didFailNavigation(webkit::WKWebView& webView, const webkit::WKNavigation* navigation,
                           const foundation::URLError& error) override;
    /// A new window's URL goes to `onOpenExternalURL`; no web view is made.
    std::shared_ptr<webkit::WKWebView> createWebView(webkit::WKWebView& webView,
                                                     const webkit::WKWebViewConfiguration& configuration,
                                                     const webkit::WKNavigationAction& action,
                                                     const webkit::WKWindowFeatures& features) override;

private:
    void loadStateChanged(BTSWebLoadState state);

    Required<TovenmarkLogProtocol> logger_;
    concurrency::Executor mainExecutor_;
    LoadStateHandler onLoadStateChange_;
    std::optional<BTSWebLoadState> unreportedLoadState_;
    ExternalURLHandler onOpenExternalURL_;
};

}  // namespace tvm
