#pragma once

#include <memory>

#include "PrivateSide/WebSurvey/BTSJavaScriptBridge.hpp"
#include "PrivateSide/WebSurvey/BTSWebViewNavigationCoordinator.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/swiftui/View.hpp"
#include "platform/uikit/UIScrollView.hpp"
#include "platform/webkit/WKWebView.hpp"
#include "platform/webkit/WKWebViewConfiguration.hpp"

namespace tvm {

/// The survey screen's web view: made once, configured, loaded with the survey's request, and taken
/// apart when the screen goes away.
struct BTSWebViewRepresentable {
    foundation::URLRequest surveyRequest{};
    std::shared_ptr<BTSJavaScriptBridging> javaScriptBridge{};
    std::shared_ptr<BTSWebViewNavigationCoordinating> navigationCoordinator{};

    /// The companion object: holds the bridge and the coordinator for the web view's life and keeps
    /// the page from being zoomed (it is the scroll view's delegate).
    class Coordinator final : public uikit::UIScrollViewDelegate {
    public:
        Coordinator(std::shared_ptr<BTSJavaScriptBridging> bridge,
                    std::shared_ptr<BTSWebViewNavigationCoordinating> navigationCoordinator)
            : javaScriptBridge(std::move(bridge)), navigationCoordinator(std::move(navigationCoordinator)) {}

        /// No view is offered for zooming.
        std::shared_ptr<uikit::UIView> viewForZooming(uikit::UIScrollView& scrollView) override;
        /// Any zoom other than 1 is undone at once, without animation.
        void scrollViewDidZoom(uikit::UIScrollView& scrollView) override;

        const std::shared_ptr<BTSJavaScriptBridging> javaScriptBridge;
        const std::shared_ptr<BTSWebViewNavigationCoordinating> navigationCoordinator;
    };

    /// The script that hides the survey page's own loading indicator: one per process, shared.
    static const webkit::WKUserScript& styleScript();

    std::shared_ptr<Coordinator> makeCoordinator() const;
    /// A non-persistent data store; the bridge installed, then the style script.
    webkit::WKWebViewConfiguration makeWebViewConfiguration() const;
    /// The coordinator as navigation and UI delegate, a transparent view on the system background, no
    /// vertical bounce for short content, the companion as scroll-view delegate.
    void configureWebView(webkit::WKWebView& webView, const std::shared_ptr<Coordinator>& coordinator) const;
    /// Makes, configures and loads the web view (the request is loaded once, here).
    std::shared_ptr<webkit::WKWebView> makeUIView(const std::shared_ptr<Coordinator>& coordinator) const;
    /// Stops loading, lets go of the scroll view's delegate, detaches the coordinator and uninstalls the
    /// bridge, which ends the content controller's hold on it.
    static void dismantleUIView(webkit::WKWebView& webView, const std::shared_ptr<Coordinator>& coordinator);

    /// The representable in a view tree ("BTSWebViewRepresentable").
    swiftui::View view() const;
};

}  // namespace tvm
