/*
 * Tests a WebKit-style web view. It covers how the user content controller owns handlers and
 * routes script messages by name, and how a web view keeps its configuration but holds its
 * delegates weakly. Loads are recorded, and simulated driver events reach the navigation and UI
 * delegates. A page loader backed by a fake URL session runs on the shared main loop, and a scroll
 * view's pinch zoom is clamped and reported. RecordingDelegate turns every callback into a text
 * line, so each test checks an ordered list of notices.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/FakeURLSession.hpp"
#include "platform/uikit/UIScrollView.hpp"
#include "platform/webkit/WKWebView.hpp"

using namespace webkit;

namespace {

using namespace std::chrono_literals;

// Dereferences the parse result unchecked, so every text passed in must be a valid URL.
foundation::URL url(const char* text) {
    return *foundation::URL::make(text);
}

class RecordingHandler final : public WKScriptMessageHandler {
public:
    // Logs "name:bodyJSON:host". For example, a "hello" body from example.com gives
    // "bridge:\"hello\":example.com", and an empty frame info leaves the host part empty.
    void didReceiveScriptMessage(WKUserContentController&, const WKScriptMessage& message) override {
        received.push_back(message.name() + ":" + message.body().dump() + ":" +
                           message.frameInfo().securityOrigin.host);
    }
    std::vector<std::string> received;
};

// Records every notice as a line, and answers each policy question as scripted (or later, when held).
class RecordingDelegate final : public WKNavigationDelegate, public WKUIDelegate {
public:
    void decidePolicyForNavigationAction(WKWebView&, const WKNavigationAction& action,
                                         std::function<void(WKNavigationActionPolicy)> handler) override {
        // The suffix " newWindow" marks an action without a target frame.
        notices.push_back("decide " +
                          (action.request.url() ? action.request.url()->absoluteString() : "none") +
                          (action.targetFrame ? "" : " newWindow"));
        if (holdDecision) {
            held = std::move(handler);
        } else {
            handler(WKNavigationActionPolicy::cancel);
        }
    }
    void didFinishNavigation(WKWebView&, const WKNavigation* navigation) override {
        notices.push_back("finish");
        // Stores the navigation pointer, so a test can match it by identity against the one load
        // returned.
        finished.push_back(navigation);
    }
    void didFailProvisionalNavigation(WKWebView&, const WKNavigation*,
                                      const foundation::URLError& error) override {
        // The raw code is the numeric error code. For example, timedOut is logged as -1001.
        notices.push_back("provisional " + std::to_string(error.rawCode()));
    }
    void didFailNavigation(WKWebView&, const WKNavigation*, const foundation::URLError& error) override {
        notices.push_back("fail " + std::to_string(error.rawCode()));
    }
    // Returning nullptr refuses the popup, so simulateNewWindowRequest yields no web view.
    std::shared_ptr<WKWebView> createWebView(WKWebView&, const WKWebViewConfiguration&,
                                             const WKNavigationAction& action,
                                             const WKWindowFeatures&) override {
        notices.push_back("window " +
                          (action.request.url() ? action.request.url()->absoluteString() : "none") +
                          (action.targetFrame ? "" : " noTarget"));
        return nullptr;
    }

    bool holdDecision = false;
    std::function<void(WKNavigationActionPolicy)> held;
    std::vector<std::string> notices;
    std::vector<const WKNavigation*> finished;
};

class ZoomWatcher final : public uikit::UIScrollViewDelegate {
public:
    void scrollViewDidZoom(uikit::UIScrollView& scrollView) override {
        // Records the scale after each zoom notice, so unchanged or clamped calls show up in the
        // list as what they settled to.
        scales.push_back(scrollView.zoomScale());
    }
    std::vector<uikit::CGFloat> scales;
};

// Clears the process-wide page loader and drains main-loop work left queued by the fake session.
// Declared first in its test, it is destroyed last, after the web view and session holders.
struct PageLoaderReset {
    ~PageLoaderReset() {
        WKWebView::setPageLoader(nullptr);
        concurrency::MainLoop::shared().runPending();
    }
};

}  // namespace

TEST(WKUserContentController, HoldsHandlersStronglyUntilRemovedAndRefusesASecondUnderOneName) {
    WKUserContentController controller;
    auto handler = std::make_shared<RecordingHandler>();
    std::weak_ptr<RecordingHandler> weak = handler;
    ASSERT_TRUE(controller.addScriptMessageHandler(handler, "bridge"));
    // A second handler under a taken name is refused, and so is a null handler; the first handler
    // stays.
    EXPECT_FALSE(controller.addScriptMessageHandler(std::make_shared<RecordingHandler>(), "bridge"));
    EXPECT_FALSE(controller.addScriptMessageHandler(nullptr, "other"));
    EXPECT_EQ(controller.scriptMessageHandlerNames(), std::vector<std::string>{"bridge"});

    const WKScriptMessage message("bridge", "hello", WKFrameInfo{true, {}, {"https", "example.com", 0}});
    EXPECT_TRUE(controller.deliver(message));
    // Delivery reports false when no handler is registered under the message's name.
    EXPECT_FALSE(controller.deliver(WKScriptMessage("nobody", nullptr, {})));
    EXPECT_EQ(handler->received, std::vector<std::string>{"bridge:\"hello\":example.com"});

    handler.reset();
    // Dropping the only outside reference does not free the handler; removing it by name does.
    EXPECT_FALSE(weak.expired()) << "the controller keeps its handler alive";
    controller.removeScriptMessageHandler("bridge");
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(controller.scriptMessageHandler("bridge"), nullptr);
}

TEST(WKWebView, KeepsItsConfigurationsStoreAndControllerAndHoldsDelegatesWeakly) {
    WKWebViewConfiguration configuration;
    configuration.websiteDataStore = WKWebsiteDataStore::nonPersistent();
    configuration.userContentController->addUserScript(
        WKUserScript("go()", WKUserScriptInjectionTime::atDocumentEnd, false));
    auto webView = WKWebView::make({}, configuration);
    EXPECT_FALSE(webView->configuration().websiteDataStore->isPersistent());
    EXPECT_TRUE(WKWebViewConfiguration{}.websiteDataStore->isPersistent());
    // The web view shares the configuration's controller, not a copy, since the two pointers
    // compare equal.
    EXPECT_EQ(webView->configuration().userContentController, configuration.userContentController);
    ASSERT_EQ(webView->configuration().userContentController->userScripts().size(), 1u);
    EXPECT_FALSE(webView->configuration().userContentController->userScripts()[0].isForMainFrameOnly());
    EXPECT_EQ(webView->scrollView()->superview(), webView);

    auto delegate = std::make_shared<RecordingDelegate>();
    webView->setNavigationDelegate(delegate);
    webView->setUIDelegate(delegate);
    EXPECT_EQ(webView->navigationDelegate(), delegate);
    // Delegates are held weakly; once the last outside owner is gone, both getters return null.
    delegate.reset();
    EXPECT_EQ(webView->navigationDelegate(), nullptr);
    EXPECT_EQ(webView->uiDelegate(), nullptr);
}

TEST(WKWebView, RecordsLoadsAndPlaysThePagesPartThroughItsDrivers) {
    auto webView = WKWebView::make({}, {});
    auto delegate = std::make_shared<RecordingDelegate>();
    webView->setNavigationDelegate(delegate);
    webView->setUIDelegate(delegate);
    EXPECT_FALSE(webView->url());

    foundation::URLRequest request(url("https://survey.example.com/s/1"));
    request.setHTTPMethod("POST");
    // Loading records the request with its POST method, sets the URL, and marks the view as
    // loading until a finish or failure arrives.
    const auto navigation = webView->load(request);
    ASSERT_EQ(webView->loadedRequests().size(), 1u);
    EXPECT_EQ(webView->loadedRequests()[0].httpMethod(), "POST");
    EXPECT_EQ(webView->url(), url("https://survey.example.com/s/1"));
    EXPECT_TRUE(webView->isLoading());

    webView->simulateFinish();
    EXPECT_FALSE(webView->isLoading());
    ASSERT_EQ(delegate->finished.size(), 1u);
    EXPECT_EQ(delegate->finished[0], navigation.get());
    // Simulated failures reach the delegate with their codes: timedOut as -1001 and
    // networkConnectionLost as -1005.
    webView->simulateProvisionalFailure({foundation::URLErrorCode::timedOut, ""});
    webView->simulateFailure({foundation::URLErrorCode::networkConnectionLost, ""});

    const auto decided =
        webView->simulateNavigationAction(url("https://other.example.com/"), WKNavigationType::linkActivated);
    // Each result counts how often the decision handler was called and keeps the policy it was
    // given.
    EXPECT_EQ(decided->calls, 1u);
    EXPECT_EQ(decided->policy, WKNavigationActionPolicy::cancel);
    delegate->holdDecision = true;
    const auto pending = webView->simulateNavigationAction(std::nullopt, WKNavigationType::other);
    // While the delegate holds the handler, the count stays 0. Calling the held handler later
    // records the allow.
    EXPECT_EQ(pending->calls, 0u);
    delegate->held(WKNavigationActionPolicy::allow);
    EXPECT_EQ(pending->calls, 1u);
    EXPECT_EQ(pending->policy, WKNavigationActionPolicy::allow);

    EXPECT_EQ(webView->simulateNewWindowRequest(url("https://popup.example.com/")), nullptr);
    // Changing the current URL this way records no load and sends no notice.
    webView->simulateCurrentURL(url("https://survey.example.com/s/2"));
    EXPECT_EQ(webView->url(), url("https://survey.example.com/s/2"));

    EXPECT_EQ(delegate->notices, (std::vector<std::string>{"finish", "provisional -1001", "fail -1005",
                                                           "decide https://other.example.com/", "decide none",
                                                           "window https://popup.example.com/ noTarget"}));

    // Without a delegate every navigation is allowed.
    webView->setNavigationDelegate({});
    EXPECT_EQ(webView->simulateNavigationAction(std::nullopt, WKNavigationType::other)->policy,
              WKNavigationActionPolicy::allow);
}

TEST(WKWebView, DeliversScriptMessagesWithTheirFrameToTheHandlerOfTheirName) {
    auto webView = WKWebView::make({}, {});
    auto handler = std::make_shared<RecordingHandler>();
    webView->configuration().userContentController->addScriptMessageHandler(handler, "bridge");
    // A JSON object body is dumped as JSON. The second message has an empty frame, so its line
    // ends in an empty host ("bridge:42:").
    EXPECT_TRUE(webView->simulateScriptMessage("bridge", {{"message", "x"}},
                                               {false, {}, {"https", "frame.example", 0}}));
    EXPECT_TRUE(webView->simulateScriptMessage("bridge", 42, {}));
    EXPECT_FALSE(webView->simulateScriptMessage("other", "x", {}));
    EXPECT_EQ(handler->received,
              (std::vector<std::string>{"bridge:{\"message\":\"x\"}:frame.example", "bridge:42:"}));
}

TEST(WKWebView, APageLoaderSendsTheRequestAndTheOutcomeReachesTheDelegateUnlessStopped) {
    // Declared first so it outlives everything below, resetting the process-wide loader even if an
    // assertion returns early.
    PageLoaderReset reset;
    auto& loop = concurrency::MainLoop::shared();
    auto session = std::make_shared<foundation::FakeURLSession>();
    session->setRoute("https://survey.example.com/ok",
                      foundation::FakeURLSession::Reply{200, {}, "<html></html>"});
    session->setRoute(
        "https://survey.example.com/down",
        std::unexpected(foundation::URLError{foundation::URLErrorCode::cannotConnectToHost, ""}));
    WKWebView::setPageLoader(session);
    auto webView = WKWebView::make({}, {});
    auto delegate = std::make_shared<RecordingDelegate>();
    webView->setNavigationDelegate(delegate);

    webView->load(foundation::URLRequest(url("https://survey.example.com/ok")));
    // Each wait pumps the main loop until the delegate has a new notice or 10 s pass. The "down"
    // route fails before any page arrives, so it reports a provisional failure with
    // cannotConnectToHost (-1004).
    ASSERT_TRUE(loop.runUntil([&] { return !delegate->notices.empty(); }, 10s));
    webView->load(foundation::URLRequest(url("https://survey.example.com/down")));
    ASSERT_TRUE(loop.runUntil([&] { return delegate->notices.size() == 2; }, 10s));
    EXPECT_EQ(delegate->notices, (std::vector<std::string>{"finish", "provisional -1004"}));
    EXPECT_EQ(session->requestCount(), 2u);

    // Holding parks later requests in the session, so the load can be stopped while it is in
    // flight.
    session->hold();
    webView->load(foundation::URLRequest(url("https://survey.example.com/ok")));
    ASSERT_TRUE(loop.runUntil([&] { return session->heldCount() == 1; }, 10s));
    webView->stopLoading();
    EXPECT_EQ(webView->stopLoadingCount(), 1u);
    EXPECT_FALSE(webView->isLoading());
    // Stopping cancels the parked request in the session. After the release, the loop delivers
    // nothing more to the delegate.
    ASSERT_TRUE(loop.runUntil([&] { return session->cancelledCount() == 1; }, 10s));
    session->release();
    loop.runPending();
    EXPECT_EQ(delegate->notices.size(), 2u) << "a stopped load reports nothing";
}

TEST(UIScrollView, APinchZoomsWithinTheLimitsAndTellsTheDelegate) {
    auto scrollView = std::make_shared<uikit::UIScrollView>();
    auto watcher = std::make_shared<ZoomWatcher>();
    scrollView->setDelegate(watcher);
    // Pinching to 2.5 is reported. Pinching to 9 is clamped, and the clamped scale reported (5) is
    // the maximum.
    scrollView->pinch(2.5);
    scrollView->pinch(9);               // beyond the maximum
    // The value equals the current scale, so no notice is sent and the animated flag is not
    // recorded either.
    scrollView->setZoomScale(5, true);  // unchanged: no notice
    EXPECT_EQ(watcher->scales, (std::vector<uikit::CGFloat>{2.5, 5}));
    EXPECT_EQ(scrollView->lastZoomAnimated(), false);
    // The scroll view holds its delegate weakly, so the getter returns null once the watcher is
    // released.
    watcher.reset();
    EXPECT_EQ(scrollView->delegate(), nullptr);
}
