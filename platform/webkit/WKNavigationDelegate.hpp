#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/URLError.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/webkit/WKScriptMessage.hpp"
#include "platform/webkit/WKWebViewConfiguration.hpp"

namespace webkit {

class WKWebView;

/// What started a navigation.
enum class WKNavigationType { linkActivated, formSubmitted, backForward, reload, formResubmitted, other };

enum class WKNavigationActionPolicy { cancel, allow };

/// A navigation the web view is about to make: its request (which may have no URL), what started it,
/// the frame it starts from and the frame it targets (none: it asks for a new window).
struct WKNavigationAction {
    foundation::URLRequest request{};
    WKNavigationType navigationType = WKNavigationType::other;
    WKFrameInfo sourceFrame{};
    std::optional<WKFrameInfo> targetFrame = WKFrameInfo{};
};

/// One load of a web view, as the delegate's notices name it. Compared by identity.
class WKNavigation {};

/// The size and chrome a page asked for with a new window; not interpreted.
struct WKWindowFeatures {};

/// Decides the web view's navigations and hears how they end. Every method has a default: allow, and
/// ignore the notices. Called on the main thread.
class WKNavigationDelegate {
public:
    virtual ~WKNavigationDelegate() = default;
    /// Must call `decisionHandler` exactly once, now or later.
    virtual void decidePolicyForNavigationAction(
        WKWebView& /*webView*/, const WKNavigationAction& /*action*/,
        std::function<void(WKNavigationActionPolicy)> decisionHandler) {
        decisionHandler(WKNavigationActionPolicy::allow);
    }
    virtual void didFinishNavigation(WKWebView& /*webView*/, const WKNavigation* /*navigation*/) {}
    /// The load failed before the new document arrived.
    virtual void didFailProvisionalNavigation(WKWebView& /*webView*/, const WKNavigation* /*navigation*/,
                                              const foundation::URLError& /*error*/) {}
    /// The load failed after the new document had started to arrive.
    virtual void didFailNavigation(WKWebView& /*webView*/, const WKNavigation* /*navigation*/,
                                   const foundation::URLError& /*error*/) {}
};

/// Answers what a page asks of the interface, here only a new window. Called on the main thread.
class WKUIDelegate {
public:
    virtual ~WKUIDelegate() = default;
    /// A web view to show the new window in, made with `configuration`; none (the default) opens
    /// nothing.
    virtual std::shared_ptr<WKWebView> createWebView(WKWebView& /*webView*/,
                                                     const WKWebViewConfiguration& /*configuration*/,
                                                     const WKNavigationAction& /*action*/,
                                                     const WKWindowFeatures& /*features*/) {
        return nullptr;
    }
};

}  // namespace webkit
