/*
 * Tests the three web pieces the survey screen puts together. The JavaScript bridge injects a page
 * script and filters the messages it posts. The navigation coordinator decides navigations, opens
 * outside links and reports load outcomes. The representable builds, configures and tears down the
 * web view. WebViewRig assembles them as the screen does: the representable makes its companion,
 * then the web view, which holds the bridge as message handler and the coordinator as both
 * delegates. Simulated web view calls drive these delegates, and the rig's vectors record what
 * reaches each callback. Navigation decisions are answered from tasks, so those tests pump the
 * main loop.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PrivateSide/WebSurvey/BTSJavaScriptBridge.hpp"
#include "PrivateSide/WebSurvey/BTSWebViewNavigationCoordinator.hpp"
#include "PrivateSide/WebSurvey/BTSWebViewRepresentable.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/uikit/UIColor.hpp"
#include "support/NodeScript.hpp"
#include "support/WebSurveyTestSupport.hpp"

using namespace tvm;
using namespace websurveytest;

namespace {

using webkit::WKNavigationActionPolicy;
using webkit::WKNavigationType;

// Builds a main-frame origin on https with the given host and port 0, as frame info for simulated
// script messages.
webkit::WKFrameInfo frameFrom(const char* host) {
    return webkit::WKFrameInfo{true, {}, {"https", host, 0}};
}

// A bridge and coordinator wired into a web view the way the survey screen makes it.
struct WebViewRig {
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<BTSJavaScriptBridge> bridge =
        BTSJavaScriptBridge::make(url("https://survey.example.com/s/1"), log);
    std::shared_ptr<BTSWebViewNavigationCoordinator> coordinator =
        std::make_shared<BTSWebViewNavigationCoordinator>(log, concurrency::MainLoop::shared().executor());
    BTSWebViewRepresentable representable{foundation::URLRequest(url("https://survey.example.com/s/1")),
                                          bridge, coordinator};
    // The companion must exist before the web view, because makeUIView takes it and installs it as
    // the scroll view's delegate.
    std::shared_ptr<BTSWebViewRepresentable::Coordinator> companion = representable.makeCoordinator();
    std::shared_ptr<webkit::WKWebView> webView = representable.makeUIView(companion);

    std::vector<BTSBridgeEvent> events;
    std::vector<BTSWebLoadState> loadStates;
    std::vector<std::string> opened;

    // The callbacks capture this and are installed after the collaborators are built. Each one
    // only appends, so tests can compare the vectors with what they expect.
    WebViewRig() {
        bridge->setOnEvent([this](BTSBridgeEvent event) { events.push_back(event); });
        coordinator->setOnLoadStateChange([this](BTSWebLoadState state) { loadStates.push_back(state); });
        coordinator->setOnOpenExternalURL(
            [this](const foundation::URL& link) { opened.push_back(link.absoluteString()); });
    }
};

}  // namespace

// The script runs at document end in every frame, not only the main one. It contains the survey
// host as a double-quoted literal, a capture-phase once-only listener, and both message names.
// Building it logs nothing.
TEST(BTSJavaScriptBridge, TheScriptNamesTheSurveysHostAsAnEscapedLiteral) {
    auto log = std::make_shared<tvmtest::RecordingLog>();
    const auto bridge = BTSJavaScriptBridge::make(url("https://survey.example.com/s/1"), log);
    const auto& script = bridge->userScript();
    EXPECT_EQ(script.injectionTime(), webkit::WKUserScriptInjectionTime::atDocumentEnd);
    EXPECT_FALSE(script.isForMainFrameOnly());
    EXPECT_NE(script.source().find("var surveyHost = \"survey.example.com\";"), std::string::npos);
    EXPECT_NE(script.source().find("{ capture: true, once: true }"), std::string::npos);
    EXPECT_NE(script.source().find("'endOfSurvey'"), std::string::npos);
    EXPECT_NE(script.source().find("'TovenmarkEOS'"), std::string::npos);
    EXPECT_TRUE(log->lines().empty());

    // Quotes, backslashes and line breaks cannot end the literal.
    const auto hostile = BTSJavaScriptBridge::makeBridgeScript("a\"b\\c\n\u2028'd");
    EXPECT_NE(hostile.find(R"(var surveyHost = "a\"b\\c\n\u2028'd";)"), std::string::npos) << hostile;

    // A URL without a host: one error line, and an empty script.
    const auto noHost = BTSJavaScriptBridge::make(url("https:///path"), log);
    EXPECT_TRUE(noHost->userScript().source().empty());
    EXPECT_EQ(log->count("Survey URL has no host, BTS JS bridge will install empty script."), 1u);
}

// Only the exact strings firstTap and endOfSurvey are delivered. A different case, a trailing
// space, a number, null or an object wrapping the name is dropped. The send itself still succeeds
// because the handler is registered.
TEST(BTSJavaScriptBridge, OnlyTheTwoExactMessagesToItsOwnNameReachTheView) {
    WebViewRig rig;
    const std::vector<std::pair<nlohmann::json, bool>> bodies{{"firstTap", true},
                                                              {"endOfSurvey", true},
                                                              {"FirstTap", false},
                                                              {"firstTap ", false},
                                                              {42, false},
                                                              {nullptr, false},
                                                              {{{"message", "firstTap"}}, false}};
    for (const auto& [body, recognised] : bodies) {
        SCOPED_TRACE(body.dump());
        rig.events.clear();
        EXPECT_TRUE(rig.webView->simulateScriptMessage("btsBridge", body, frameFrom("survey.example.com")));
        EXPECT_EQ(rig.events.size(), recognised ? 1u : 0u);
    }
    // A message under another name is not the bridge's, even when handed to it directly.
    rig.events.clear();
    webkit::WKUserContentController controller;
    // Delivered straight to the bridge under another name, the message is dropped without
    // producing an event or a log line.
    rig.bridge->didReceiveScriptMessage(controller, webkit::WKScriptMessage("other", "firstTap", {}));
    EXPECT_TRUE(rig.events.empty());
    EXPECT_TRUE(rig.log->lines().empty()) << "unknown messages are ignored without a line";
}

// The survey's end counts from any frame of the survey's own host, the page or an embedded one, and
// from no other frame; the first tap from any.
TEST(BTSJavaScriptBridge, TheSurveyEndsOnlyFromAFrameOfItsOwnHost) {
    // Host matching ignores letter case. A frame with no origin, or a main frame on another host,
    // cannot end the survey. A first tap counts from any frame, so the count is 2 when the end was
    // accepted and 1 otherwise.
    struct Case {
        const char* name;
        webkit::WKFrameInfo from;
        bool ends;
    };
    const Case cases[] = {
        {"the page", {true, {}, {"https", "survey.example.com", 0}}, true},
        {"an embedded frame of the survey's host", {false, {}, {"https", "survey.example.com", 0}}, true},
        {"the host in other letters", {false, {}, {"https", "Survey.Example.COM", 0}}, true},
        {"an embedded frame of another host", {false, {}, {"https", "ads.example.net", 0}}, false},
        {"the page on another host", {true, {}, {"https", "elsewhere.example", 0}}, false},
        {"a frame without an origin", {false, {}, {}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WebViewRig rig;
        EXPECT_TRUE(rig.webView->simulateScriptMessage("btsBridge", "endOfSurvey", c.from));
        EXPECT_EQ(rig.events.size(), c.ends ? 1u : 0u);
        EXPECT_TRUE(rig.webView->simulateScriptMessage("btsBridge", "firstTap", c.from));
        EXPECT_EQ(rig.events.size(), c.ends ? 2u : 1u);
    }
}

// Runs the script in a Node page harness and collects what it posts to btsBridge. Two clicks after
// one load post a single firstTap. Of the messages sent to the window, only two post endOfSurvey,
// and none from another host or an unparsable origin does. After a second load, a click posts
// firstTap again.
TEST(BTSJavaScriptBridge, TheScriptReportsOneFirstTapAndOnlyTheSurveyHostsEnd) {
    const auto script = BTSJavaScriptBridge::makeBridgeScript("survey.example.com");
    const auto posted = tvmtest::runPageScriptUnderNode(script, "btsBridge", R"JS(
load();
dispatch('document', 'click', {});
dispatch('document', 'click', {});
var from = function(origin, data) { dispatch('window', 'message', { origin: origin, data: data }); };
from('https://evil.example.com', 'TovenmarkEOS');
from('not a url', 'TovenmarkEOS');
from('https://survey.example.com', 0);
from('https://survey.example.com', '');
from('https://survey.example.com', { other: 'endOfSurvey' });
from('https://survey.example.com', { message: 'page: endOfSurvey reached' });
from('https://survey.example.com:8443', 'xx TovenmarkEOS');
from('https://survey.example.com', 'done');
load();
dispatch('document', 'click', {});
)JS");
    EXPECT_EQ(posted, nlohmann::json({"firstTap", "endOfSurvey", "endOfSurvey", "firstTap"}));
}

// Shows the rule for decisions: a link that leaves the shown document, by scheme, host or path, or
// a link while nothing is shown, is cancelled and opened outside. A link with no URL, a change of
// query or fragment only, a form post, a script navigation and a reload are all allowed. The
// policy is never given inline.
TEST(BTSWebViewNavigationCoordinator, DecidesEachNavigationOnceOnALaterTurn) {
    struct Case {
        const char* name;
        std::optional<const char*> shown;  // what the web view shows
        std::optional<const char*> target;
        WKNavigationType type;
        WKNavigationActionPolicy policy;
        bool openedOutside;
    };
    const std::vector<Case> cases{
        {"no URL", "https://survey.example.com/s/1", std::nullopt, WKNavigationType::linkActivated,
         WKNavigationActionPolicy::allow, false},
        {"same document, other query", "https://survey.example.com/s/1?a=1",
         "https://survey.example.com/s/1?a=2#q", WKNavigationType::linkActivated,
         WKNavigationActionPolicy::allow, false},
        {"same document, fragment", "https://survey.example.com/s/1", "https://survey.example.com/s/1#top",
         WKNavigationType::linkActivated, WKNavigationActionPolicy::allow, false},
        {"other path", "https://survey.example.com/s/1", "https://survey.example.com/privacy",
         WKNavigationType::linkActivated, WKNavigationActionPolicy::cancel, true},
        {"other host", "https://survey.example.com/s/1", "https://www.example.com/s/1",
         WKNavigationType::linkActivated, WKNavigationActionPolicy::cancel, true},
        {"other scheme", "https://survey.example.com/s/1", "http://survey.example.com/s/1",
         WKNavigationType::linkActivated, WKNavigationActionPolicy::cancel, true},
        {"a link while nothing is shown", std::nullopt, "https://survey.example.com/s/1",
         WKNavigationType::linkActivated, WKNavigationActionPolicy::cancel, true},
        {"form post to another host", "https://survey.example.com/s/1", "https://forms.example.net/post",
         WKNavigationType::formSubmitted, WKNavigationActionPolicy::allow, false},
        {"script navigation elsewhere", "https://survey.example.com/s/1", "https://www.example.com/",
         WKNavigationType::other, WKNavigationActionPolicy::allow, false},
        {"reload", "https://survey.example.com/s/1", "https://survey.example.com/s/1",
         WKNavigationType::reload, WKNavigationActionPolicy::allow, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WebViewRig rig;
        rig.webView->simulateCurrentURL(c.shown ? std::optional(url(*c.shown)) : std::nullopt);
        const auto decision = rig.webView->simulateNavigationAction(
            c.target ? std::optional(url(*c.target)) : std::nullopt, c.type);
        EXPECT_EQ(decision->calls, 0u) << "answered from a task, not inline";
        // Pumping until the first answer, then draining the loop again, proves the decision is
        // answered exactly once.
        ASSERT_TRUE(pumpUntil([&] { return decision->calls > 0; }));
        concurrency::MainLoop::shared().runPending();
        EXPECT_EQ(decision->calls, 1u);
        EXPECT_EQ(decision->policy, c.policy);
        EXPECT_EQ(rig.opened,
                  c.openedOutside ? std::vector<std::string>{*c.target} : std::vector<std::string>{});
    }

    // Without a callback an outside link is still cancelled.
    WebViewRig rig;
    // Even with no opener set, a link to another host is still cancelled rather than loaded in the
    // survey.
    rig.coordinator->setOnOpenExternalURL(nullptr);
    const auto decision = rig.webView->simulateNavigationAction(url("https://www.example.com/"),
                                                                WKNavigationType::linkActivated);
    ASSERT_TRUE(pumpUntil([&] { return decision->calls > 0; }));
    EXPECT_EQ(decision->policy, WKNavigationActionPolicy::cancel);
}

// A new-window request never yields a new web view. A URL is opened outside instead, and a request
// without a URL opens nothing.
TEST(BTSWebViewNavigationCoordinator, NewWindowsOpenOutsideAndLoadsArePassedOn) {
    WebViewRig rig;
    EXPECT_EQ(rig.webView->simulateNewWindowRequest(url("https://www.example.com/terms")), nullptr);
    EXPECT_EQ(rig.webView->simulateNewWindowRequest(std::nullopt), nullptr);
    EXPECT_EQ(rig.opened, std::vector<std::string>{"https://www.example.com/terms"});

    // Both kinds of failure map to failed and a finish maps to loaded, in call order. Each failure
    // logs one remote error with its own message. The reason metadata holds the URL error's text.
    rig.webView->simulateProvisionalFailure({foundation::URLErrorCode::cannotFindHost, ""});
    rig.webView->simulateFinish();
    rig.webView->simulateFailure({foundation::URLErrorCode::networkConnectionLost, ""});
    EXPECT_EQ(rig.loadStates, (std::vector<BTSWebLoadState>{BTSWebLoadState::failed, BTSWebLoadState::loaded,
                                                            BTSWebLoadState::failed}));
    const auto errors = rig.log->errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].message, "BTS web view provisional navigation failed.");
    EXPECT_EQ(errors[0].metadata.at(0).first, "reason");
    const foundation::URLError notFound{foundation::URLErrorCode::cannotFindHost, ""};
    EXPECT_EQ(errors[0].metadata.at(0).second, notFound.text());
    EXPECT_EQ(errors[1].message, "BTS web view navigation failed.");
    EXPECT_TRUE(errors[0].sendRemote && errors[1].sendRemote);
}

// A finish that arrives while there is no listener is held by the coordinator. It is handed to the
// next listener set, exactly once.
TEST(BTSWebViewNavigationCoordinator, ALoadThatEndsBeforeTheScreenListensIsHandedOnWhenItDoes) {
    WebViewRig rig;
    // An empty callback counts as no listener, so the coming finish is kept rather than lost.
    rig.coordinator->setOnLoadStateChange({});
    rig.webView->simulateFinish();  // the page answered before the screen's appearance task ran
    std::vector<BTSWebLoadState> late;
    rig.coordinator->setOnLoadStateChange([&](BTSWebLoadState state) { late.push_back(state); });
    EXPECT_EQ(late, std::vector<BTSWebLoadState>{BTSWebLoadState::loaded});
    // Handed on once: a later listener hears only what happens after it.
    rig.coordinator->setOnLoadStateChange([&](BTSWebLoadState state) { late.push_back(state); });
    EXPECT_EQ(late.size(), 1u);
    // The rig's own listener was replaced before the finish, so it heard nothing.
    EXPECT_TRUE(rig.loadStates.empty());
}

// The web view uses a non-persistent data store. It holds two user scripts in a set order: the
// bridge's, then a style script that runs at document start in the main frame and hides two
// pseudo-elements. The bridge handles btsBridge and the coordinator is both delegates. The view is
// transparent over the system background, does not bounce vertically, and loads the request once.
TEST(BTSWebViewRepresentable, MakesAPrivateTransparentWebViewWithTheBridgeAndLoadsTheRequestOnce) {
    WebViewRig rig;
    auto& webView = *rig.webView;
    EXPECT_FALSE(webView.configuration().websiteDataStore->isPersistent());
    const auto& controller = *webView.configuration().userContentController;
    ASSERT_EQ(controller.userScripts().size(), 2u);
    EXPECT_EQ(controller.userScripts()[0], rig.bridge->userScript());
    EXPECT_EQ(controller.userScripts()[1], BTSWebViewRepresentable::styleScript());
    EXPECT_EQ(BTSWebViewRepresentable::styleScript().injectionTime(),
              webkit::WKUserScriptInjectionTime::atDocumentStart);
    EXPECT_TRUE(BTSWebViewRepresentable::styleScript().isForMainFrameOnly());
    EXPECT_NE(BTSWebViewRepresentable::styleScript().source().find(
                  "'#t::before, #pace::before { display: none !important }'"),
              std::string::npos);
    EXPECT_EQ(controller.scriptMessageHandler("btsBridge"), rig.bridge);
    EXPECT_EQ(webView.navigationDelegate(), rig.coordinator);
    EXPECT_EQ(webView.uiDelegate(), rig.coordinator);
    EXPECT_FALSE(webView.isOpaque());
    ASSERT_NE(webView.backgroundColor(), nullptr);
    EXPECT_EQ(webView.backgroundColor()->components(),
              uikit::UIColor::systemBackground()->cgColor()->components());
    EXPECT_FALSE(webView.scrollView()->alwaysBounceVertical());
    EXPECT_EQ(webView.scrollView()->delegate(), rig.companion);
    ASSERT_EQ(webView.loadedRequests().size(), 1u);
    EXPECT_EQ(webView.loadedRequests()[0].url(), url("https://survey.example.com/s/1"));
}

// With no view to zoom, a three-times pinch leaves the scale at 1 and no zoom is animated.
TEST(BTSWebViewRepresentable, LocksTheZoomAtOne) {
    WebViewRig rig;
    auto& scrollView = *rig.webView->scrollView();
    EXPECT_EQ(rig.companion->viewForZooming(scrollView), nullptr);
    scrollView.pinch(3);
    EXPECT_EQ(scrollView.zoomScale(), 1.0);
    EXPECT_EQ(scrollView.lastZoomAnimated(), false);
}

// Dismantling stops loading once and clears the scroll, navigation and UI delegates. It removes
// the message handler and empties the bridge and coordinator callbacks.
TEST(BTSWebViewRepresentable, DismantlingLetsGoOfEverythingAndReleasesTheBridge) {
    WebViewRig rig;
    auto webView = rig.webView;
    std::weak_ptr<BTSJavaScriptBridge> weakBridge = rig.bridge;
    BTSWebViewRepresentable::dismantleUIView(*webView, rig.companion);

    EXPECT_EQ(webView->stopLoadingCount(), 1u);
    EXPECT_EQ(webView->scrollView()->delegate(), nullptr);
    EXPECT_EQ(webView->navigationDelegate(), nullptr);
    EXPECT_EQ(webView->uiDelegate(), nullptr);
    EXPECT_EQ(webView->configuration().userContentController->scriptMessageHandler("btsBridge"), nullptr);
    EXPECT_FALSE(rig.bridge->onEvent());
    EXPECT_FALSE(rig.coordinator->onLoadStateChange());
    EXPECT_FALSE(rig.coordinator->onOpenExternalURL());
    // The page can no longer reach the bridge, and nothing of the web view holds it.
    EXPECT_FALSE(webView->simulateScriptMessage("btsBridge", "firstTap", frameFrom("survey.example.com")));
    // Once the rig drops its three references, the bridge expires. This shows that neither the web
    // view nor its configuration keeps it alive.
    rig.bridge.reset();
    rig.representable.javaScriptBridge.reset();
    rig.companion.reset();
    EXPECT_TRUE(weakBridge.expired());
    // Zooming after the companion has gone is not locked any more: the delegate is not left dangling.
    webView->scrollView()->pinch(2);
    EXPECT_EQ(webView->scrollView()->zoomScale(), 2.0);
}

// Detach clears only delegate slots that point at this coordinator. A UI delegate set to another
// coordinator is left in place.
TEST(BTSWebViewNavigationCoordinator, DetachLeavesDelegatesThatAreNotItsOwn) {
    WebViewRig rig;
    auto other = std::make_shared<BTSWebViewNavigationCoordinator>(
        rig.log, concurrency::MainLoop::shared().executor());
    rig.webView->setUIDelegate(other);
    rig.coordinator->detach(*rig.webView);
    EXPECT_EQ(rig.webView->navigationDelegate(), nullptr);
    EXPECT_EQ(rig.webView->uiDelegate(), other);
}

// A document matches only on exact scheme, host and path: query and fragment are ignored. Nothing
// shown, a trailing slash, a host in other letters or a relative URL all count as different. This
// differs from the bridge, which matches hosts regardless of case.
TEST(BTSWebViewNavigationCoordinator, TheSameDocumentIsTheSameSchemeHostAndPath) {
    auto webView = webkit::WKWebView::make({}, {});
    EXPECT_FALSE(BTSWebViewNavigationCoordinator::isSameDocument(url("https://a.example/x"), *webView));
    webView->simulateCurrentURL(url("https://a.example/x?y=1"));
    EXPECT_TRUE(BTSWebViewNavigationCoordinator::isSameDocument(url("https://a.example/x#z"), *webView));
    EXPECT_FALSE(BTSWebViewNavigationCoordinator::isSameDocument(url("https://a.example/x/"), *webView));
    EXPECT_FALSE(BTSWebViewNavigationCoordinator::isSameDocument(url("https://A.example/x"), *webView));
    EXPECT_FALSE(BTSWebViewNavigationCoordinator::isSameDocument(url("/x"), *webView));
}
