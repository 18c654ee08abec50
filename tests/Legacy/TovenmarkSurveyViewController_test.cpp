/*
 * Tests the survey screen, a view controller that shows a web page below a top bar with a close
 * button, stamps a survey as taken when the page reports its end, and may dismiss itself. The
 * fixture builds a key window with a root controller and gives each screen injected services whose
 * callbacks record stamps and metrics into the fixture's vectors, so tests check those vectors,
 * the recording log and a dismissal counter fed by the fixture's notification center. Script
 * messages and new-window requests go through simulated web-view hooks, and the injected page
 * script is run under node. The last tests run in fresh processes, since the theme, scene and
 * defaults they set last for the rest of a process.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Legacy/LegacyTovenmark.hpp"
#include "Legacy/TovenmarkSurveyViewController.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/EmbeddedFeedback/DialogDrawingHelpers.hpp"
#include "PrivateSide/Legacy/Services/TovenmarkProperties.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIStatusBarManager.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/UIWindowScene.hpp"
#include "platform/webkit/WKUserContentController.hpp"
#include "support/FreshProcess.hpp"
#include "support/LegacyInterfaceTestSupport.hpp"
#include "support/NodeScript.hpp"
#include "support/Paths.hpp"
#include "support/RecordingLog.hpp"
#include "support/Wait.hpp"

using namespace tvm;
using uikit::CGRect;

namespace {

// The survey address each screen loads by default; its host is the one frame() uses by default,
// and the tests expect the same text back from the loaded request and the web view's url.
constexpr const char* kSurveyURL = "https://survey.example/jfe/form/SV_1";
// The whole log text expected when the address is not a web URL; compared as the only entry of
// log->messages().
const std::string kParseError = "Unable to parse url";
// Expected, with nothing stamped, when a message body is not a string of the SV_ form: the number,
// object, other-prefix and lower-case cases all log it.
const std::string kInvalidIdError = "Unable to set SurveyHasBeenTaken property with invalid SurveyID";

using tvmtest::settleUntil;

using Metric = tvmtest::RecordingVistrelService::Metric;

// A key window of its own scene with a host screen, and the doubles the survey screen is made with.
class SurveyScreenTest : public ::testing::Test {
protected:
    // Default member initializers have already made the scene, window and root controller, so the
    // window can be made key here; services() later hands this window to each screen as its
    // current key window.
    SurveyScreenTest() {
        window->makeKeyAndVisible();
        window->setRootViewController(home);
        // Counts dismissal notifications on the fixture's own center rather than the default one;
        // the returned token is kept so the observer stays registered for the fixture's lifetime.
        dismissals =
            notifications->addObserver(tovenmarkSurveyDismissedNotification(), nullptr,
                                       [this](const foundation::Notification&) { ++dismissedCount; });
    }

    // Builds a fresh set of services per screen whose callbacks only append to the fixture's
    // vectors, so each stamp or metric call can be checked after the fact.
    TovenmarkSurveyViewController::Services services() {
        TovenmarkSurveyViewController::Services made;
        made.setSurveyTaken = [this](const std::string& id) { stamped.push_back(id); };
        // Keeps absent creative or action-set ids as nullopt inside the recorded Metric, so
        // comparisons distinguish them from empty strings.
        made.recordMetric = [this](const std::string& metric, const std::string& id,
                                   const std::optional<std::string>& creative,
                                   const std::optional<std::string>& actionSet) {
            metrics.push_back({metric, id, creative, actionSet});
        };
        made.closeButtonImage = closeImage;
        // A colour distinct from the white default theme, so the test can tell that the top bar
        // takes its colour from these services.
        made.topBarBackgroundColor = uikit::UIColor::rgba(0.2, 0.4, 0.6, 1);
        made.currentKeyWindow = [this] { return window; };
        made.logger = log;
        made.notificationCenter = notifications;
        return made;
    }

    // Makes a screen with no intercept, creative or action-set ids; a nullopt autoClose means no
    // choice was given, and the message cases expect it not to close, like false.
    std::shared_ptr<TovenmarkSurveyViewController> screen(std::optional<bool> autoClose,
                                                          const std::string& url = kSurveyURL) {
        return TovenmarkSurveyViewController::make(url, autoClose, services());
    }
    // Fixes creative and action-set ids to CR_1 and AS_1 and passes true, so only the intercept id
    // varies; the click tests expect a metric only when it is present.
    std::shared_ptr<TovenmarkSurveyViewController> screenWithIds(std::optional<std::string> interceptId) {
        return TovenmarkSurveyViewController::make(kSurveyURL, std::move(interceptId), "CR_1", "AS_1", true,
                                                   services());
    }

    // Presents animated from the root controller and waits until the screen reports it has
    // appeared; the closing checks that follow need the screen actually presented.
    void present(const std::shared_ptr<TovenmarkSurveyViewController>& shown) {
        home->present(shown, true);
        ASSERT_TRUE(settleUntil([&] { return shown->isAppeared(); }));
    }

    // A frame of the page; by default of the survey's own host.
    static webkit::WKFrameInfo frame(bool main, std::string host = "survey.example") {
        // Fills only the main-frame flag and an https origin, since these are what the screen's
        // message filtering is tested against.
        webkit::WKFrameInfo info;
        info.isMainFrame = main;
        info.securityOrigin = {.protocol = "https", .host = std::move(host)};
        return info;
    }

    // Shared by every screen a test makes, so status bars installed on this scene carry over
    // between loop passes unless replaced.
    std::shared_ptr<uikit::UIWindowScene> scene = std::make_shared<uikit::UIWindowScene>();
    std::shared_ptr<uikit::UIWindow> window = uikit::UIWindow::make(scene);
    std::shared_ptr<uikit::UIViewController> home = std::make_shared<uikit::UIViewController>();
    // Compared by pointer with the close button's image, so it must be this exact object that
    // services() passes in.
    uikit::UIImageRef closeImage = std::make_shared<uikit::UIImage>("Close", uikit::CGSize{24, 24});
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<foundation::NotificationCenter> notifications =
        std::make_shared<foundation::NotificationCenter>();
    // Holds the registration made in the constructor; looping tests reset dismissedCount, not the
    // observer.
    foundation::NotificationCenter::ObserverToken dismissals;
    std::vector<std::string> stamped;
    std::vector<Metric> metrics;
    int dismissedCount = 0;
};

// Worked values: without a status bar the top bar is at y 0; with a 47-point bar it sits at y 47
// and the web view at 47 + 50 = 97, with height 844 - 50 = 794 in a 390-wide window.
TEST_F(SurveyScreenTest, SetUpPlacesTheBarsBelowTheStatusBarAndLoadsTheSurvey) {
    struct Case {
        const char* name;
        std::optional<uikit::CGFloat> statusBar;
        uikit::CGFloat topBarY;
    };
    for (const Case& c : {Case{"no status bar", std::nullopt, 0}, Case{"status bar of 47", 47, 47}}) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<uikit::UIStatusBarManager> manager;
        if (c.statusBar) {
            manager = std::make_shared<uikit::UIStatusBarManager>();
            manager->setStatusBarFrame(CGRect::make(0, 0, 390, *c.statusBar));
        }
        // Installed on every pass, even when null, so the second pass does not see what the first
        // left on the shared scene.
        uikit::UIStatusBarManager::install(scene, manager);
        const auto shown = screen(true);
        const auto view = shown->view();

        EXPECT_EQ(shown->topBar()->frame(), CGRect::make(0, c.topBarY, 390, 50));
        EXPECT_EQ(shown->webView()->frame(), CGRect::make(0, c.topBarY + 50, 390, 844 - 50));
        EXPECT_EQ(shown->closeButton()->frame(), CGRect::make(0, 0, 50, 50));
        // Exactly two direct subviews, top bar first and web view second; the close button is
        // nested in the top bar at its origin.
        ASSERT_EQ(view->subviews().size(), 2U);
        EXPECT_EQ(view->subviews()[0], shown->topBar());
        EXPECT_EQ(view->subviews()[1], shown->webView());
        EXPECT_EQ(shown->closeButton()->superview(), shown->topBar());

        // The end-of-survey script in every frame, the "ios" handler, the 60-second request.
        const auto& content = *shown->webViewConfig()->userContentController;
        // One script, not limited to the main frame, so embedded frames of the page run it as
        // well.
        ASSERT_EQ(content.userScripts().size(), 1U);
        EXPECT_EQ(content.userScripts()[0].source(),
                  TovenmarkSurveyViewController::endOfSurveyScriptSource());
        EXPECT_EQ(content.userScripts()[0].injectionTime(), webkit::WKUserScriptInjectionTime::atDocumentEnd);
        EXPECT_FALSE(content.userScripts()[0].isForMainFrameOnly());
        EXPECT_EQ(content.scriptMessageHandlerNames(), std::vector<std::string>{"ios"});
        // Exactly one request at setup, so later tests can count extra loads against this first
        // one.
        ASSERT_EQ(shown->webView()->loadedRequests().size(), 1U);
        const auto& request = shown->webView()->loadedRequests()[0];
        EXPECT_EQ(request.url()->absoluteString(), kSurveyURL);
        EXPECT_EQ(request.timeoutInterval(), std::chrono::seconds(60));

        // Look and wiring.
        EXPECT_EQ(*uikit::UIColor::withCGColor(shown->webView()->backgroundColor()),
                  *uikit::UIColor::white());
        EXPECT_FALSE(shown->webView()->isOpaque());
        EXPECT_FALSE(shown->webView()->scrollView()->alwaysBounceVertical());
        EXPECT_EQ(shown->webView()->uiDelegate(), shown);
        EXPECT_EQ(*uikit::UIColor::withCGColor(view->backgroundColor()),
                  *uikit::UIColor::black()->withAlphaComponent(0.5));
        EXPECT_EQ(*uikit::UIColor::withCGColor(shown->topBar()->backgroundColor()),
                  *uikit::UIColor::rgba(0.2, 0.4, 0.6, 1));
        const auto& close = *shown->closeButton();
        EXPECT_EQ(close.image(uikit::UIControlStateNormal), closeImage);
        EXPECT_EQ(close.accessibilityLabel(), "Close");
        EXPECT_EQ(close.accessibilityIdentifier(), "surveyCloseButton");
        EXPECT_TRUE(close.isAccessibilityElement());
        EXPECT_EQ(*close.titleColor(uikit::UIControlStateNormal), *uikit::UIColor::black());
    }
    // Checked once after both passes: neither layout logged an error.
    EXPECT_TRUE(log->errors().empty());
}

// Each rejected address, including non-web schemes, loads nothing and logs the parse error once,
// marked to be sent remotely.
TEST_F(SurveyScreenTest, AnAddressThatIsNoWebURLLeavesTheScreenEmptyButClosable) {
    for (const char* url : {"not a url", "file:///etc/passwd", "javascript:alert(1)"}) {
        SCOPED_TRACE(url);
        // Cleared per address so the message list holds only this screen's entry.
        log->clear();
        const auto shown = screen(std::nullopt, url);
        EXPECT_TRUE(shown->webView()->loadedRequests().empty());
        EXPECT_EQ(log->messages(), std::vector<std::string>{kParseError});
        EXPECT_TRUE(log->errors()[0].sendRemote);
    }
    // Even a screen that loaded nothing can be closed: tapping close dismisses it and posts one
    // dismissal notification.
    const auto shown = screen(std::nullopt, "not a url");
    present(shown);
    shown->closeButton()->tap();
    EXPECT_TRUE(settleUntil([&] { return !home->presentedViewController(); }));
    EXPECT_EQ(dismissedCount, 1);
}

// Expected rules from the table: only a string starting with upper-case SV_ is stamped; a frame
// must be of the survey's host, compared regardless of letter case, but may be embedded; other
// hosts are dropped without a log; only an explicit true auto-close dismisses.
TEST_F(SurveyScreenTest, ScriptMessagesStampOnlySurveyIdsFromFramesOfTheSurveysHost) {
    struct Case {
        const char* name;
        nlohmann::json body;
        webkit::WKFrameInfo from;
        std::optional<bool> autoClose;
        std::vector<std::string> stamped;
        bool closes;
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases{
        {"id, auto-close", "SV_1", frame(true), true, {"SV_1"}, true, {}},
        {"id, no auto-close given", "SV_1", frame(true), std::nullopt, {"SV_1"}, false, {}},
        {"id, auto-close off", "SV_2", frame(true), false, {"SV_2"}, false, {}},
        {"number", 42, frame(true), true, {}, false, {kInvalidIdError}},
        {"other text", "XX_1", frame(true), true, {}, false, {kInvalidIdError}},
        {"lower-case prefix", "sv_1", frame(true), true, {}, false, {kInvalidIdError}},
        {"object", nlohmann::json{{"surveyId", "SV_1"}}, frame(true), true, {}, false, {kInvalidIdError}},
        {"embedded frame of the survey's host", "SV_1", frame(false), true, {"SV_1"}, true, {}},
        {"the host in other letters", "SV_1", frame(false, "Survey.Example"), false, {"SV_1"}, false, {}},
        {"embedded frame of another host", "SV_1", frame(false, "ads.example"), true, {}, false, {}},
        {"the page on another host", "SV_1", frame(true, "elsewhere.example"), true, {}, false, {}},
    };
    // Each case resets the recorders and counter and uses a new presented screen, so results never
    // mix between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stamped.clear();
        log->clear();
        dismissedCount = 0;
        const auto shown = screen(c.autoClose);
        present(shown);
        // True means a handler named ios took the message, whether or not the body was accepted.
        EXPECT_TRUE(shown->webView()->simulateScriptMessage("ios", c.body, c.from));
        EXPECT_EQ(stamped, c.stamped);
        EXPECT_EQ(log->messages(), c.errors);
        EXPECT_EQ(dismissedCount, c.closes ? 1 : 0);
        EXPECT_EQ(shown->isBeingDismissed(), c.closes);
        // Once closed, the script and handler are removed, so a second ios message finds no
        // handler and returns false.
        if (c.closes) {
            // Closed: the script and its handler are gone, so later messages reach nothing.
            EXPECT_TRUE(shown->webViewConfig()->userContentController->userScripts().empty());
            EXPECT_FALSE(shown->webView()->simulateScriptMessage("ios", "SV_9", frame(true)));
            EXPECT_EQ(shown->lastDismissalAnimated(), true);
        }
        // A closing case waits for its own animated dismissal to finish before the next case
        // presents.
        ASSERT_TRUE(settleUntil([&] { return !c.closes || !home->presentedViewController(); }));
        // Cases that do not close are dismissed by the test without animation, leaving the root
        // free for the next presentation.
        if (!c.closes) {
            home->dismiss(false);
            ASSERT_TRUE(settleUntil([&] { return !home->presentedViewController(); }));
        }
    }
    // Another handler name reaches nothing.
    const auto shown = screen(true);
    // Only the ios handler is registered, so a message to any other name is not delivered and
    // stamps nothing.
    EXPECT_FALSE(shown->webView()->simulateScriptMessage("android", "SV_1", frame(true)));
    EXPECT_TRUE(stamped.empty());
}

// What the injected end-of-survey script posts to "ios" when the page receives a message with `data`
// (a script expression), run under node.
nlohmann::json postedForPageMessage(const std::string& script, const std::string& data) {
    // Runs the script under node with a harness that loads it and dispatches a window message
    // event from the survey origin; the result is the array of bodies posted to ios, empty when
    // nothing was posted.
    return tvmtest::runPageScriptUnderNode(script, "ios",
                                           R"JS(
load();
dispatch('window', 'message', { origin: 'https://survey.example', data: )JS" +
                                               data +
                                               R"JS( });
)JS");
}

// Expected rules: an object counts when its message contains endOfSurvey and it has
// context.surveyId; a string counts when it contains TovenmarkEOS, and the first |-separated part
// beginning with SV_ is posted. For 'R_1|xTovenmarkEOSx|XSV_0|SV_4|SV_5' that is SV_4, since XSV_0
// does not begin with SV_ and SV_5 comes later.
TEST_F(SurveyScreenTest, TheInjectedScriptPostsOnlyTheSurveyIdOfAnEndOfSurveyMessage) {
    // Taken from a real screen's configuration, so the very script that gets injected is tested.
    const auto script = screen(true)->webViewConfig()->userContentController->userScripts().at(0).source();
    struct Case {
        const char* name;
        const char* data;
        nlohmann::json posted;
    };
    const auto none = nlohmann::json::array();
    const std::vector<Case> cases{
        {"end-of-survey object", "{ message: 'endOfSurvey', context: { surveyId: 'SV_1' } }", {"SV_1"}},
        {"message that contains the marker",
         "{ message: 'QID9 endOfSurvey!', context: { surveyId: 'SV_2' } }",
         {"SV_2"}},
        {"marker string", "'TovenmarkEOS|SV_3|R_9|more'", {"SV_3"}},
        {"first part that begins with SV_", "'R_1|xTovenmarkEOSx|XSV_0|SV_4|SV_5'", {"SV_4"}},
        {"end-of-survey object without context", "{ message: 'endOfSurvey' }", none},
        {"context without survey id", "{ message: 'endOfSurvey', context: {} }", none},
        {"other object message", "{ message: 'pageChanged', context: { surveyId: 'SV_1' } }", none},
        {"marker only in an object", "{ message: 'TovenmarkEOS|SV_1' }", none},
        {"marker string without survey id", "'TovenmarkEOS|R_1|sv_1'", none},
        {"string without the marker", "'endOfSurvey|SV_1'", none},
        {"number", "42", none},
        {"null", "null", none},
        {"no data", "undefined", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(postedForPageMessage(script, c.data), c.posted);
    }
}

// Joins both halves: what the script posts under node is fed back into the screen as ios messages,
// and the screen stamps the id and closes only when auto-close is true.
TEST_F(SurveyScreenTest, AnEndOfSurveyPostedByThePageStampsTheSurveyAndClosesWhenAsked) {
    struct Case {
        const char* name;
        const char* data;
        std::optional<bool> autoClose;
        const char* stamped;
        bool closes;
    };
    const std::vector<Case> cases{
        {"end-of-survey object, auto-close", "{ message: 'endOfSurvey', context: { surveyId: 'SV_1' } }",
         true, "SV_1", true},
        {"marker string, auto-close off", "'TovenmarkEOS|SV_7|R_1'", false, "SV_7", false},
        {"marker string, no auto-close given", "'TovenmarkEOS|SV_8'", std::nullopt, "SV_8", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stamped.clear();
        dismissedCount = 0;
        const auto shown = screen(c.autoClose);
        present(shown);
        const auto posted = postedForPageMessage(
            shown->webViewConfig()->userContentController->userScripts().at(0).source(), c.data);
        // Asserted first so that iterating over posted bodies is meaningful.
        ASSERT_TRUE(posted.is_array());
        // Each posted body is delivered as from the survey host's main frame, as a real page would
        // send it.
        for (const auto& body : posted) shown->webView()->simulateScriptMessage("ios", body, frame(true));
        EXPECT_EQ(stamped, std::vector<std::string>{c.stamped});
        EXPECT_EQ(dismissedCount, c.closes ? 1 : 0);
        // Non-closing cases are dismissed by hand so the wait below passes in every case.
        if (!c.closes) home->dismiss(false);
        ASSERT_TRUE(settleUntil([&] { return !home->presentedViewController(); }));
    }
    EXPECT_TRUE(log->errors().empty());
}

// Presented twice, the same screen records a T_Click with all three ids on each appearance, not
// once per screen.
TEST_F(SurveyScreenTest, EveryAppearanceWithAllIdsRecordsAClick) {
    const auto shown = screenWithIds("SI_1");
    for (int round = 0; round < 2; ++round) {
        present(shown);
        home->dismiss(false);
        ASSERT_TRUE(settleUntil([&] { return !home->presentedViewController(); }));
    }
    EXPECT_EQ(metrics, std::vector<Metric>(2, Metric{"T_Click", "SI_1", "CR_1", "AS_1"}));

    metrics.clear();
    // Without an intercept id no click is recorded, even with creative and action-set ids present.
    const auto withoutIds = screenWithIds(std::nullopt);
    present(withoutIds);
    EXPECT_TRUE(metrics.empty());
}

// A new-window request returns no new web view; its address is loaded into the existing one as a
// second request.
TEST_F(SurveyScreenTest, NewWindowsLoadInTheSameWebView) {
    const auto shown = screen(false);
    const auto link = foundation::URL::make("https://survey.example/terms");
    EXPECT_EQ(shown->webView()->simulateNewWindowRequest(link), nullptr);
    ASSERT_EQ(shown->webView()->loadedRequests().size(), 2U);
    EXPECT_EQ(shown->webView()->loadedRequests()[1].url(), link);

    // A navigation that targets the main frame already shows there: nothing more is loaded.
    webkit::WKNavigationAction action;
    action.request.setURL(link);
    action.targetFrame = frame(true);
    EXPECT_EQ(shown->createWebView(*shown->webView(), shown->webView()->configuration(), action, {}),
              nullptr);
    EXPECT_EQ(shown->webView()->loadedRequests().size(), 2U);

    // Only web addresses open: another scheme is not loaded, whatever frame it targets.
    for (const char* other :
         {"file:///etc/passwd", "javascript:alert(1)", "tel:+15555550100", "itms-apps://x"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(shown->webView()->simulateNewWindowRequest(foundation::URL::make(other)), nullptr);
        EXPECT_EQ(shown->webView()->loadedRequests().size(), 2U);
    }
    // Scheme matching ignores letter case: HTTP is accepted and loads a third request.
    EXPECT_EQ(shown->webView()->simulateNewWindowRequest(foundation::URL::make("HTTP://survey.example/x")),
              nullptr);
    EXPECT_EQ(shown->webView()->loadedRequests().size(), 3U);
}

// Worked values after turning to 844 by 390 with a 20-point status bar: the top bar is at y 20,
// 844 wide; the web view starts at 20 + 50 = 70 with height 390 - 50 = 340.
TEST_F(SurveyScreenTest, SizeTransitionsLayTheBarsOutAgain) {
    auto manager = std::make_shared<uikit::UIStatusBarManager>();
    manager->setStatusBarFrame(CGRect::make(0, 0, 390, 20));
    uikit::UIStatusBarManager::install(scene, manager);
    const auto shown = screen(false);
    present(shown);
    window->transition({844, 390});
    EXPECT_EQ(shown->topBar()->frame(), CGRect::make(0, 20, 844, 50));
    EXPECT_EQ(shown->webView()->frame(), CGRect::make(0, 70, 844, 390 - 50));
    EXPECT_EQ(shown->closeButton()->frame(), CGRect::make(0, 0, 50, 50));
}

}  // namespace

// The shared instance's web-view theme is the default one only until a host sets its own: a process of
// its own.
TEST(TovenmarkSurveyServices, StandardWiringUsesTheLegacyInterfacesThemeAndProcessWideServices) {
    // A fresh process, so the default theme has not been replaced by any other test's host theme.
    tvmtest::inFreshProcess([] {
        const auto services = TovenmarkSurveyServices::standard();
        EXPECT_TRUE(services.setSurveyTaken && services.recordMetric && services.currentKeyWindow);
        ASSERT_NE(services.topBarBackgroundColor, nullptr);
        EXPECT_EQ(*services.topBarBackgroundColor, *uikit::UIColor::white());  // the default web-view theme
        EXPECT_EQ(services.logger, TovenmarkLog::shared());
        EXPECT_EQ(services.notificationCenter, foundation::NotificationCenter::defaultCenter());
        // Compared against the live key-window lookup rather than a fixed window, since the fresh
        // process may have any scene connected.
        EXPECT_EQ(
            services.currentKeyWindow(),
            currentKeyWindow(uikit::UIApplication::shared()));  // the live lookup, whatever is connected
    });
}

// A host of the older interface makes the screen through the object runtime.
TEST(TovenmarkSurveyRuntime, InitWithUrlMakesTheScreenWithoutIdsOrNothing) {
    TovenmarkSurveyViewController::classObject();
    auto& runtime = objc::Runtime::shared();
    struct Case {
        objc::Arguments arguments;
        bool made;
        std::optional<bool> autoClose;
    };
    // Arguments true and 0 become auto-close true and false, a missing second argument becomes
    // nullopt; a number as address or no arguments at all give an answer whose object is not a
    // screen.
    const Case cases[] = {
        {{std::string(kSurveyURL), true}, true, true},
        {{std::string(kSurveyURL), 0}, true, false},
        {{std::string(kSurveyURL)}, true, std::nullopt},
        {{42, true}, false, std::nullopt},
        {{}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto answer = runtime.callClassMethod("TovenmarkSurveyViewController",
                                                    "initWithUrl:autoCloseSurvey:", c.arguments);
        // Even a failed call answers with a value; only its object differs.
        ASSERT_TRUE(answer.has_value());
        const auto* object = std::any_cast<std::shared_ptr<objc::Object>>(&*answer);
        ASSERT_NE(object, nullptr);
        const auto screen = std::dynamic_pointer_cast<TovenmarkSurveyViewController>(*object);
        ASSERT_EQ(screen != nullptr, c.made);
        if (!screen) continue;
        EXPECT_EQ(screen->webView()->url()->absoluteString(), kSurveyURL);
        EXPECT_EQ(screen->autoCloseSurvey(), c.autoClose);
        // The older entry point gives no intercept, creative or action-set ids, so such screens
        // never record a click.
        EXPECT_FALSE(screen->interceptID() || screen->creativeID() || screen->actionSetID());
    }
}

// What a host of the older interface does first in its process: it looks the survey screen's class up
// by name, makes the screen with `initWithUrl:autoCloseSurvey:` (closing by itself) and presents it. The
// class is there from the framework's load, before anything else of it has run, and the screen is wired
// as the facade's: it stamps its survey as taken in the host's defaults (so it is not shown again),
// wears the web-view theme the host set, sits below the key window's status bar and closes itself. The
// theme, the connected scene and the stamp stay for the rest of the process: a fresh one of its own.
TEST(TovenmarkSurveyRuntime, AFreshProcessFindsTheClassByNameAndItsScreenGetsTheFacadesServices) {
    // The host's user defaults, in a folder the child finds at the same place.
    const auto folder = tvmtest::buildDir() / "tests" / "SurveyRuntime-fresh-process";
    // Clears any defaults left by an earlier run before the child writes new ones.
    std::filesystem::remove_all(folder);
    tvmtest::inFreshProcess([&] {
        const objc::Class* cls = objc::Runtime::shared().lookUpClass("TovenmarkSurveyViewController");
        ASSERT_NE(cls, nullptr);
        ASSERT_TRUE(cls->isSubclassOf(uikit::UIViewController::classObject()));

        // The host's own user defaults and theme, and its key window below a status bar of 47 points.
        foundation::UserDefaults::setStandardFilePath(folder / "defaults.plist");
        // Status bar frame set before the window is made, so the screen's layout reads a 47-point
        // bar from this scene.
        auto scene = std::make_shared<uikit::UIWindowScene>();
        auto statusBar = std::make_shared<uikit::UIStatusBarManager>();
        statusBar->setStatusBarFrame(CGRect::make(0, 0, 390, 47));
        uikit::UIStatusBarManager::install(scene, statusBar);
        auto window = uikit::UIWindow::make(scene);
        auto home = std::make_shared<uikit::UIViewController>();
        window->setRootViewController(home);
        window->makeKeyAndVisible();
        // Connecting the scene lets the standard key-window lookup find this window.
        uikit::UIApplication::shared().connectScene(scene);
        const auto image = std::make_shared<uikit::UIImage>("ThemeClose", uikit::CGSize{24, 24});
        const auto colour = uikit::UIColor::rgba(0.1, 0.2, 0.3, 1);
        // Set before the screen is made, since the screen takes its close image and bar colour
        // from the theme when created.
        LegacyTovenmark::shared()->setWebviewTheme(std::make_shared<TovenmarkWebviewTheme>(image, colour));
        int dismissed = 0;
        const auto observing = foundation::NotificationCenter::defaultCenter()->addObserver(
            tovenmarkSurveyDismissedNotification(), nullptr,
            [&](const foundation::Notification&) { ++dismissed; });

        // Called on the looked-up class object, as a host would, rather than on the C++ type.
        const auto answer =
            cls->callClassMethod("initWithUrl:autoCloseSurvey:", {std::string(kSurveyURL), true});
        ASSERT_TRUE(answer.has_value());
        const auto* object = std::any_cast<std::shared_ptr<objc::Object>>(&*answer);
        ASSERT_NE(object, nullptr);
        const auto screen = std::dynamic_pointer_cast<TovenmarkSurveyViewController>(*object);
        ASSERT_NE(screen, nullptr);
        // The made screen reports the same class object that was found by name.
        EXPECT_EQ(&screen->objcClass(), cls);

        // Below the status bar, in the host's theme.
        EXPECT_EQ(screen->topBar()->frame(), CGRect::make(0, 47, 390, 50));
        // Worked value: the web view starts at 47 + 50 = 97.
        EXPECT_EQ(screen->webView()->frame(), CGRect::make(0, 97, 390, 844 - 50));
        EXPECT_EQ(screen->closeButton()->image(uikit::UIControlStateNormal), image);
        EXPECT_EQ(*uikit::UIColor::withCGColor(screen->topBar()->backgroundColor()), *colour);

        // The page's end of survey stamps the survey in the host's defaults, and the screen closes.
        home->present(screen, true);
        ASSERT_TRUE(settleUntil([&] { return screen->isAppeared(); }));
        webkit::WKFrameInfo page;
        page.isMainFrame = true;
        page.securityOrigin = {.protocol = "https", .host = "survey.example"};
        ASSERT_TRUE(screen->webView()->simulateScriptMessage("ios", "SV_77", page));
        // The stamp lands in the host's standard defaults under a key that ends in the survey id.
        EXPECT_TRUE(foundation::UserDefaults::standard()->object("Tovenmark_TST_SV_77").has_value());
        EXPECT_EQ(dismissed, 1);
        EXPECT_TRUE(screen->isBeingDismissed());
        EXPECT_EQ(screen->lastDismissalAnimated(), true);
        EXPECT_TRUE(settleUntil([&] { return !home->presentedViewController(); }));
        // Checked again after the dismissal completes: finishing it posts no second notification.
        EXPECT_EQ(dismissed, 1);

        foundation::NotificationCenter::defaultCenter()->removeObserver(observing);
        // Writes the defaults out before the child process ends.
        foundation::UserDefaults::standard()->synchronize();
    });
    // Removes the child's defaults so later runs start without them.
    std::filesystem::remove_all(folder);
}
