/*
 * Builds the SwiftUI-hosted web view that shows the survey page. `view` packages the coordinator,
 * make and dismantle steps. Making the view creates a configuration with a non-persistent data
 * store, the bridge's scripts and a style script, attaches the navigation coordinator, and loads
 * the survey request. The nested Coordinator is the scroll view's delegate and holds the zoom at
 * 1. Dismantling stops loading and undoes the scroll delegate, the navigation coordinator and the
 * bridge.
 */
#include "PrivateSide/WebSurvey/BTSWebViewRepresentable.hpp"

#include "platform/swiftui/ViewGraph.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/webkit/WKWebsiteDataStore.hpp"

namespace tvm {

std::shared_ptr<uikit::UIView> BTSWebViewRepresentable::Coordinator::viewForZooming(
    uikit::UIScrollView& /*scrollView*/) {
    // Returning no view to zoom turns off pinch zooming for the scroll view.
    return nullptr;
}

void BTSWebViewRepresentable::Coordinator::scrollViewDidZoom(uikit::UIScrollView& scrollView) {
    // If the scale changes anyway, it snaps back to 1 without animation.
    if (scrollView.zoomScale() != 1.0) scrollView.setZoomScale(1.0, false);
}

const webkit::WKUserScript& BTSWebViewRepresentable::styleScript() {
    // The script is allocated once and never freed, so the returned reference stays valid for the
    // program's life. It adds a style that hides the ::before content of #t and #pace, and it
    // appends to documentElement when no head exists yet at document start.
    static const auto* script = new webkit::WKUserScript(
        R"JS((function() {
  var style = document.createElement('style');
  style.textContent = '#t::before, #pace::before { display: none !important }';
  (document.head || document.documentElement).appendChild(style);
})();
)JS",
        webkit::WKUserScriptInjectionTime::atDocumentStart, true);
    return *script;
}

std::shared_ptr<BTSWebViewRepresentable::Coordinator> BTSWebViewRepresentable::makeCoordinator() const {
    return std::make_shared<Coordinator>(javaScriptBridge, navigationCoordinator);
}

webkit::WKWebViewConfiguration BTSWebViewRepresentable::makeWebViewConfiguration() const {
    webkit::WKWebViewConfiguration configuration;
    // A non-persistent store keeps cookies and site storage from outliving this web view's data
    // store.
    configuration.websiteDataStore = webkit::WKWebsiteDataStore::nonPersistent();
    // The bridge is installed before the web view is made, so its handlers are in place for the
    // first load.
    if (javaScriptBridge) javaScriptBridge->install(*configuration.userContentController);
    configuration.userContentController->addUserScript(styleScript());
    return configuration;
}

void BTSWebViewRepresentable::configureWebView(webkit::WKWebView& webView,
                                               const std::shared_ptr<Coordinator>& coordinator) const {
    if (navigationCoordinator) navigationCoordinator->attach(webView);
    // The web view is made non-opaque and given the system background colour.
    webView.setOpaque(false);
    webView.setBackgroundColor(uikit::UIColor::systemBackground()->cgColor());
    webView.scrollView()->setAlwaysBounceVertical(false);
    // The scroll view gets the coordinator as its delegate; the zoom hooks above then keep the
    // page at scale 1.
    webView.scrollView()->setDelegate(coordinator);
}

std::shared_ptr<webkit::WKWebView> BTSWebViewRepresentable::makeUIView(
    const std::shared_ptr<Coordinator>& coordinator) const {
    auto webView = webkit::WKWebView::make(uikit::CGRect{}, makeWebViewConfiguration());
    configureWebView(*webView, coordinator);
    webView->load(surveyRequest);
    return webView;
}

void BTSWebViewRepresentable::dismantleUIView(webkit::WKWebView& webView,
                                              const std::shared_ptr<Coordinator>& coordinator) {
    // Loading is stopped first, so no further navigation callbacks reach the coordinator during
    // teardown.
    webView.stopLoading();
    // The scroll delegate is cleared only if it is still this coordinator.
    if (coordinator && webView.scrollView()->delegate() == coordinator) webView.scrollView()->setDelegate({});
    // Without a coordinator there is nothing to detach or uninstall.
    if (!coordinator) return;
    if (coordinator->navigationCoordinator) coordinator->navigationCoordinator->detach(webView);
    if (coordinator->javaScriptBridge)
        coordinator->javaScriptBridge->uninstall(*webView.configuration().userContentController);
}

swiftui::View BTSWebViewRepresentable::view() const {
    // The closures capture a copy of the representable, so they do not depend on the lifetime of
    // this object.
    const auto representable = *this;
    auto makeCoordinator = [representable]() -> std::shared_ptr<void> {
        return representable.makeCoordinator();
    };
    auto make = [representable](swiftui::ViewContext& context) -> std::shared_ptr<uikit::UIView> {
        return representable.makeUIView(context.coordinator<Coordinator>());
    };
    // Views that are not web views fail the cast and are left untouched.
    auto dismantle = [](uikit::UIView& view, const std::shared_ptr<void>& coordinator) {
        if (auto* webView = dynamic_cast<webkit::WKWebView*>(&view))
            dismantleUIView(*webView, std::static_pointer_cast<Coordinator>(coordinator));
    };
    // Updating changes nothing: the request is loaded once, when the view is made.
    return swiftui::View::representable("BTSWebViewRepresentable", std::move(makeCoordinator),
                                        std::move(make), {}, std::move(dismantle));
}

}  // namespace tvm
