/*
 * Tests the legacy facade as a host reaches it, by runtime class name and selector. Removed
 * project calls complete synchronously with error results, and removed display calls answer fixed
 * values and present nothing. Tapped notifications of the "tovenmark" category with a text target
 * present a survey screen at once, while displayTarget posts its presentation to the main loop.
 * Ids and autoClose are read only from values of the right kind, and ill-formed UTF-8 is repaired.
 * The fixture installs a services provider that records click ids, and the last tests cover the
 * close listener, view counter and timer.
 */
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Legacy/DurationTimer.hpp"
#include "Legacy/LegacyTovenmarkFacade.hpp"
#include "Legacy/TovenmarkSurveyViewController.hpp"
#include "Legacy/ViewCounter.hpp"
#include "PrivateSide/Legacy/Services/ClientCallbackUtils.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/FakeURLSession.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/uikit/UILocalNotification.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/UIWindowScene.hpp"
#include "platform/usernotifications/UNNotification.hpp"
#include "platform/webkit/WKWebView.hpp"
#include "support/RecordingLog.hpp"
#include "support/Wait.hpp"

using namespace tvm;
using foundation::PropertyListDictionary;

namespace {

// The survey address every presenting test expects to find loaded in the screen's web view.
constexpr const char* kTarget = "https://survey.example/jfe/form/SV_1";

using tvmtest::settleUntil;

// What the survey screens made by the facade recorded; shared, so work the main loop runs after a test
// never reaches a fixture that is gone.
struct ScreenRecord {
    std::vector<std::string> clickIds;
};

// The facade as a host reaches it: the class looked up by its runtime name, selectors sent to its shared
// instance, over a host screen in a key window.
class LegacyFacadeTest : public ::testing::Test {
protected:
    // A key, visible window with home as root gives the facade a presenter, as a host screen
    // would.
    LegacyFacadeTest() {
        window->makeKeyAndVisible();
        window->setRootViewController(home);
        // Local copies, so the provider's closure holds its own shared pointers rather than the
        // fixture's this.
        auto record = screenRecord;
        auto logger = log;
        auto center = notifications;
        // Each survey screen made while this provider is set gets services built from these
        // copies; its click metric appends only the id to the record.
        TovenmarkSurveyServices::setProvider([record, logger, center] {
            TovenmarkSurveyViewController::Services services;
            services.recordMetric =
                [record](const std::string&, const std::string& id, const std::optional<std::string>&,
                         const std::optional<std::string>&) { record->clickIds.push_back(id); };
            services.logger = logger;
            services.notificationCenter = center;
            return services;
        });
    }
    ~LegacyFacadeTest() override {
        // Let a presentation started by the test finish before its controllers go.
        if (auto shown = home->presentedViewController()) settleUntil([&] { return shown->isAppeared(); });
        // Set to null so no provider outlives the fixture that installed it.
        TovenmarkSurveyServices::setProvider(nullptr);
    }

    // Null when the class is not registered under that name or answers nothing to shared.
    static std::shared_ptr<objc::Object> sharedFacade() {
        const objc::Class* cls = objc::Runtime::shared().lookUpClass("TovenmarkExperience.LegacyTovenmark");
        if (cls == nullptr) return nullptr;
        auto shared = cls->callClassMethod("shared");
        if (!shared) return nullptr;
        return std::any_cast<std::shared_ptr<objc::Object>>(*shared);
    }

    // A missing facade or an unanswered selector fails the test; the returned any is empty both
    // then and for a method without a result.
    std::any send(std::string_view selector, const objc::Arguments& arguments = {}) {
        auto facade = sharedFacade();
        EXPECT_NE(facade, nullptr);
        if (!facade) return {};
        auto answer = objc::send(*facade, selector, arguments);
        EXPECT_TRUE(answer.has_value()) << selector;
        return answer ? *answer : std::any{};
    }

    // The same check as send, against any object the facade returned.
    static std::any sendTo(const std::shared_ptr<objc::Object>& object, std::string_view selector) {
        auto answer = objc::send(*object, selector);
        EXPECT_TRUE(answer.has_value()) << selector;
        return answer ? *answer : std::any{};
    }

    // Null when nothing is presented or the presented controller is not a survey screen.
    std::shared_ptr<TovenmarkSurveyViewController> presentedSurvey() const {
        return std::dynamic_pointer_cast<TovenmarkSurveyViewController>(home->presentedViewController());
    }

    std::shared_ptr<uikit::UIWindowScene> scene = std::make_shared<uikit::UIWindowScene>();
    std::shared_ptr<uikit::UIWindow> window = uikit::UIWindow::make(scene);
    std::shared_ptr<uikit::UIViewController> home = std::make_shared<uikit::UIViewController>();
    std::shared_ptr<ScreenRecord> screenRecord = std::make_shared<ScreenRecord>();
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<foundation::NotificationCenter> notifications =
        std::make_shared<foundation::NotificationCenter>();
};

TEST_F(LegacyFacadeTest, ProjectCallsAnswerThatTheInterfaceWasRemovedBeforeReturning) {
    std::optional<legacyfacade::Dictionary> initialized;
    send("initializeProjectWithBrandId:projectId:extRefId:completion:",
         {std::string("BR_1"), std::string("PR_1"), std::any{},
          legacyfacade::DictionaryCompletion([&](const legacyfacade::Dictionary& d) { initialized = d; })});
    // The completion has run before send returns; no main loop turn is needed.
    ASSERT_TRUE(initialized.has_value());
    ASSERT_EQ(initialized->size(), 1u);
    // The dictionary's only key is "Error", holding an initialization result object.
    auto initResult = std::any_cast<std::shared_ptr<objc::Object>>(initialized->at("Error"));
    ASSERT_NE(initResult, nullptr);
    EXPECT_EQ(initResult->objcClass().name(), "TovenmarkExperience.LegacyInitializationResult");
    // The result's message and passed flag are read through their selectors, as a host would.
    EXPECT_EQ(std::any_cast<std::string>(sendTo(initResult, "getMessage")), "Legacy API has been removed");
    EXPECT_FALSE(std::any_cast<bool>(sendTo(initResult, "passed")));

    // Without a completion nothing happens, and nothing fails.
    send("initializeProjectWithBrandId:projectId:extRefId:completion:",
         {std::string("BR_1"), std::string("PR_1"), std::string("EXT")});

    std::optional<legacyfacade::Dictionary> evaluated;
    send("evaluateProjectWithCompletion:",
         {legacyfacade::DictionaryCompletion([&](const legacyfacade::Dictionary& d) { evaluated = d; })});
    std::shared_ptr<objc::Object> intercepted;
    send("evaluateInterceptFor:completion:",
         {std::string("SI_1"), legacyfacade::TargetingResultCompletion(
                                   [&](const std::shared_ptr<objc::Object>& r) { intercepted = r; })});
    // Both evaluation completions are checked only after both calls, so they too have run
    // synchronously.
    ASSERT_TRUE(evaluated.has_value());
    ASSERT_EQ(evaluated->size(), 1u);
    auto projectResult = std::any_cast<std::shared_ptr<objc::Object>>(evaluated->at("Error"));

    // The project result and the intercept result must carry identical fixed values, including
    // getTargetingResult and getErrorType.
    for (const auto& result : {projectResult, intercepted}) {
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->objcClass().name(), "TovenmarkExperience.TargetingResult");
        EXPECT_FALSE(std::any_cast<bool>(sendTo(result, "passed")));
        EXPECT_EQ(std::any_cast<int>(sendTo(result, "getTargetingResult")), 4);
        // No survey address and no creative type: each selector answers with an empty value.
        EXPECT_FALSE(sendTo(result, "getSurveyUrl").has_value());
        EXPECT_FALSE(sendTo(result, "getCreativeType").has_value());
        auto error = std::any_cast<std::shared_ptr<objc::Object>>(sendTo(result, "getError"));
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(std::any_cast<std::string>(sendTo(error, "getErrorMessage")),
                  "Legacy API has been removed");
        EXPECT_EQ(std::any_cast<int>(sendTo(error, "getErrorType")), 1);
    }
}

TEST_F(LegacyFacadeTest, RemovedDisplayCallsAnswerTheirFixedValuesAndShowNothing) {
    struct Case {
        const char* selector;
        objc::Arguments arguments;
    };
    // The home controller as a plain runtime object, the type the argument list holds.
    const std::shared_ptr<objc::Object> presenter = home;
    for (const Case& c :
         {Case{"displayWithViewController:autoCloseSurvey:", {presenter, true}},
          Case{"displayInterceptFor:viewController:autoCloseSurvey:", {std::string("SI_1"), presenter, true}},
          Case{"hide", {}}}) {
        SCOPED_TRACE(c.selector);
        auto answer = send(c.selector, c.arguments);
        // The pointer form of any_cast checks the answer is a bool before its value is read.
        ASSERT_NE(std::any_cast<bool>(&answer), nullptr);
        EXPECT_FALSE(std::any_cast<bool>(answer));
    }
    for (const char* selector : {"getInitializedIntercepts", "getPassingIntercepts"}) {
        SCOPED_TRACE(selector);
        auto answer = send(selector);
        const auto* array = std::any_cast<legacyfacade::Array>(&answer);
        ASSERT_NE(array, nullptr) << "an empty array, not null";
        EXPECT_TRUE(array->empty());
    }
    // The contact id call answers with nothing at all.
    EXPECT_FALSE(send("getTovenmarkContactIdWithInterceptId:", {std::string("SI_1")}).has_value());
    // Any presentation the calls posted would run in this drain, so none was posted.
    concurrency::MainLoop::shared().runPending();
    EXPECT_EQ(home->presentedViewController(), nullptr);
}

// One table for both notification objects: the newer response and the older local notification.
TEST_F(LegacyFacadeTest, LocalNotificationsShowTheirSurveyOnlyForTheCategoryAndATargetText) {
    struct Case {
        const char* name;
        PropertyListDictionary userInfo;
        std::string category;
        bool shown;
        // Cases that leave out withIds expect no ids on the screen; those that leave out autoClose
        // expect it unset.
        bool withIds = false;
        std::optional<bool> autoClose = std::nullopt;
    };
    const PropertyListDictionary allIds{{"target", kTarget},
                                        {"interceptID", "SI_1"},
                                        {"creativeID", "CR_1"},
                                        {"actionSetID", "AS_1"},
                                        {"autoCloseSurvey", true}};
    // Fields go in declaration order, so the first case reads: shown, with ids, autoClose true.
    // Category matching is case-sensitive, so "Tovenmark" is refused. autoClose counts as a
    // Boolean or a number (1 gives true, 0 gives false) and is unset for text. One id of another
    // kind, 7 for actionSetID, leaves all three ids unset while the survey still shows.
    const std::vector<Case> cases{
        {"all ids and a Boolean autoClose", allIds, "tovenmark", true, true, true},
        {"target only", {{"target", kTarget}}, "tovenmark", true},
        {"category of another case", {{"target", kTarget}}, "Tovenmark", false},
        {"empty category", {{"target", kTarget}}, "", false},
        {"target is a number", {{"target", 42}}, "tovenmark", false},
        {"no target", {{"interceptID", "SI_1"}}, "tovenmark", false},
        {"autoClose as text is absent",
         {{"target", kTarget}, {"autoCloseSurvey", "true"}},
         "tovenmark",
         true},
        {"autoClose as the number 1",
         {{"target", kTarget}, {"autoCloseSurvey", 1}},
         "tovenmark",
         true,
         false,
         true},
        {"autoClose as the number 0",
         {{"target", kTarget}, {"autoCloseSurvey", 0}},
         "tovenmark",
         true,
         false,
         false},
        {"an id of another kind drops all ids",
         {{"target", kTarget}, {"interceptID", "SI_1"}, {"creativeID", "CR_1"}, {"actionSetID", 7}},
         "tovenmark",
         true},
    };
    // Every case runs against both the response form and the older local notification.
    for (const bool older : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(older ? "older notification: " : "response: ") + c.name);
            // A fresh presenter in its own window scene per case, so the presenter checked has
            // shown nothing before.
            auto presenterScene = std::make_shared<uikit::UIWindowScene>();
            auto presenterWindow = uikit::UIWindow::make(presenterScene);
            auto presenter = std::make_shared<uikit::UIViewController>();
            presenterWindow->setRootViewController(presenter);

            std::any answer;
            if (older) {
                answer = send("handleLocalNotification:displayOn:",
                              {std::shared_ptr<objc::Object>(
                                   std::make_shared<uikit::UILocalNotification>(c.userInfo, c.category)),
                               std::shared_ptr<objc::Object>(presenter)});
            } else {
                answer =
                    send("handleLocalNotificationWithResponse:displayOn:",
                         {std::shared_ptr<objc::Object>(
                              usernotifications::UNNotificationResponse::makeTapped(c.userInfo, c.category)),
                          std::shared_ptr<objc::Object>(presenter)});
            }
            // Each answer must be a Boolean equal to whether the case expects a screen.
            ASSERT_NE(std::any_cast<bool>(&answer), nullptr);
            EXPECT_EQ(std::any_cast<bool>(answer), c.shown);

            // Presented at once, on the calling thread.
            auto survey = std::dynamic_pointer_cast<TovenmarkSurveyViewController>(
                presenter->presentedViewController());
            // A refused notification presents nothing.
            if (!c.shown) {
                EXPECT_EQ(presenter->presentedViewController(), nullptr);
                continue;
            }
            ASSERT_NE(survey, nullptr);
            // Notification surveys cover the current context; displayTarget uses full screen
            // instead.
            EXPECT_EQ(survey->modalPresentationStyle(), uikit::UIModalPresentationStyle::overCurrentContext);
            ASSERT_NE(survey->webView(), nullptr);
            ASSERT_TRUE(survey->webView()->url().has_value());
            EXPECT_EQ(survey->webView()->url()->absoluteString(), kTarget);
            EXPECT_EQ(survey->autoCloseSurvey(), c.autoClose);
            if (c.withIds) {
                EXPECT_EQ(survey->interceptID(), "SI_1");
                EXPECT_EQ(survey->creativeID(), "CR_1");
                EXPECT_EQ(survey->actionSetID(), "AS_1");
            } else {
                // Ids are all-or-none: none of the three may be set.
                EXPECT_FALSE(survey->interceptID() || survey->creativeID() || survey->actionSetID());
            }
            // Cleared so only this case's screen contributes click ids.
            screenRecord->clickIds.clear();
            // The click metric is in the record once the screen has appeared: the intercept id
            // when ids are present, nothing otherwise.
            ASSERT_TRUE(settleUntil([&] { return survey->isAppeared(); }));
            EXPECT_EQ(screenRecord->clickIds,
                      c.withIds ? std::vector<std::string>{"SI_1"} : std::vector<std::string>{});
        }
    }
}

// The notification's texts are taken as the platform's strings hold them: an id that is not UTF-8 is
// kept, and sent with the click metric, with U+FFFD for each ill-formed sequence.
TEST_F(LegacyFacadeTest, NotificationTextsThatAreNotUTF8AreKeptRepaired) {
    // Two ids end in an ill-formed byte sequence each, which the screen keeps with one U+FFFD in
    // its place.
    const PropertyListDictionary userInfo{{"target", kTarget},
                                          {"interceptID", "SI_caf\xE9"},
                                          {"creativeID", "CR\xC3"},
                                          {"actionSetID", "AS_1"}};
    const auto answer =
        send("handleLocalNotificationWithResponse:displayOn:",
             {std::shared_ptr<objc::Object>(
                  usernotifications::UNNotificationResponse::makeTapped(userInfo, "tovenmark")),
              std::shared_ptr<objc::Object>(home)});
    ASSERT_NE(std::any_cast<bool>(&answer), nullptr);
    EXPECT_TRUE(std::any_cast<bool>(answer));
    const auto survey = presentedSurvey();
    ASSERT_NE(survey, nullptr);
    EXPECT_EQ(survey->interceptID(), "SI_caf\uFFFD");
    EXPECT_EQ(survey->creativeID(), "CR\uFFFD");
    EXPECT_EQ(survey->actionSetID(), "AS_1");
    ASSERT_TRUE(settleUntil([&] { return survey->isAppeared(); }));
    // The click metric carries the repaired intercept id, not the raw bytes.
    EXPECT_EQ(screenRecord->clickIds, std::vector<std::string>{"SI_caf\uFFFD"});
}

TEST_F(LegacyFacadeTest, OlderNotificationWithoutInformationOrCategoryIsNotOurs) {
    const PropertyListDictionary target{{"target", kTarget}};
    struct Case {
        const char* name;
        std::optional<PropertyListDictionary> userInfo;
        std::optional<std::string> category;
    };
    // A local notification missing either its information dictionary or its category is refused.
    for (const Case& c :
         {Case{"no information", std::nullopt, "tovenmark"}, Case{"no category", target, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        // The older form is sent with home as presenter; refused cases must leave it presenting
        // nothing.
        auto answer = send("handleLocalNotification:displayOn:",
                           {std::shared_ptr<objc::Object>(
                                std::make_shared<uikit::UILocalNotification>(c.userInfo, c.category)),
                            std::shared_ptr<objc::Object>(home)});
        EXPECT_FALSE(std::any_cast<bool>(answer));
        EXPECT_EQ(home->presentedViewController(), nullptr);
    }
    // Not a notification at all, or no controller to show it on: nothing shown, and no claim that it was.
    EXPECT_FALSE(
        std::any_cast<bool>(send("handleLocalNotificationWithResponse:displayOn:",
                                 {std::string("not a response"), std::shared_ptr<objc::Object>(home)})));
    // An empty argument in place of the controller refuses even a well-formed tapped response.
    EXPECT_FALSE(std::any_cast<bool>(
        send("handleLocalNotificationWithResponse:displayOn:",
             {std::shared_ptr<objc::Object>(
                  usernotifications::UNNotificationResponse::makeTapped(target, "tovenmark")),
              std::any{}})));
}

TEST_F(LegacyFacadeTest, TargetAddressIsShownOnTheMainQueueOverFullScreen) {
    struct Case {
        const char* name;
        std::any autoClose;
        std::optional<bool> expected;
    };
    // autoClose comes from a Boolean or a number, here 0.0 giving false; text or no value leaves
    // it unset.
    for (const Case& c :
         {Case{"Boolean true", true, true}, Case{"number 0", 0.0, false},
          Case{"text", std::string("yes"), std::nullopt}, Case{"none", std::any{}, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        auto presenterScene = std::make_shared<uikit::UIWindowScene>();
        auto presenterWindow = uikit::UIWindow::make(presenterScene);
        auto presenter = std::make_shared<uikit::UIViewController>();
        presenterWindow->setRootViewController(presenter);

        // Arguments are the presenter, the address as text and the case's autoClose value.
        auto answer = send("displayTargetWithTargetViewController:targetUrl:autoCloseSurvey:",
                           {std::shared_ptr<objc::Object>(presenter), std::string(kTarget), c.autoClose});
        // The selector has no result, so the answer is an empty any.
        EXPECT_FALSE(answer.has_value());
        EXPECT_EQ(presenter->presentedViewController(), nullptr) << "posted, not presented in the call";

        // Runs the main loop until the posted presentation lands.
        ASSERT_TRUE(settleUntil([&] { return presenter->presentedViewController() != nullptr; }));
        auto survey =
            std::dynamic_pointer_cast<TovenmarkSurveyViewController>(presenter->presentedViewController());
        ASSERT_NE(survey, nullptr);
        EXPECT_EQ(survey->modalPresentationStyle(), uikit::UIModalPresentationStyle::overFullScreen);
        EXPECT_EQ(survey->webView()->url()->absoluteString(), kTarget);
        EXPECT_EQ(survey->autoCloseSurvey(), c.expected);
        // displayTarget takes no ids, so none is set.
        EXPECT_FALSE(survey->interceptID() || survey->creativeID() || survey->actionSetID());
        ASSERT_TRUE(settleUntil([&] { return survey->isAppeared(); }));
    }
}

// A survey screen starts loading its page when it is made: without a presenter it is not made at all.
TEST_F(LegacyFacadeTest, WithoutAPresenterNoSurveyScreenIsMadeAndNoPageLoaded) {
    // Web views load pages through this fake while it is set, and it counts the requests.
    auto pages = std::make_shared<foundation::FakeURLSession>();
    webkit::WKWebView::setPageLoader(pages);
    const PropertyListDictionary userInfo{{"target", kTarget}};
    // An empty pointer stands for the missing presenter in all three calls.
    const std::shared_ptr<objc::Object> noPresenter;
    auto answer = send("handleLocalNotificationWithResponse:displayOn:",
                       {std::shared_ptr<objc::Object>(
                            usernotifications::UNNotificationResponse::makeTapped(userInfo, "tovenmark")),
                        noPresenter});
    // Both notification forms answer false without a presenter, even with a valid target and
    // category.
    EXPECT_EQ(std::any_cast<bool>(answer), false);
    answer = send(
        "handleLocalNotification:displayOn:",
        {std::shared_ptr<objc::Object>(std::make_shared<uikit::UILocalNotification>(userInfo, "tovenmark")),
         noPresenter});
    EXPECT_EQ(std::any_cast<bool>(answer), false);
    // Its display is posted, so the loop below runs long enough for it to act.
    send("displayTargetWithTargetViewController:targetUrl:autoCloseSurvey:",
         {noPresenter, std::string(kTarget), true});
    // A predicate that never holds makes the loop run the full 200 ms, time for any posted work to
    // run.
    concurrency::MainLoop::shared().runUntil([] { return false; }, std::chrono::milliseconds(200));
    // No request means no survey screen was made in any of the three calls.
    EXPECT_EQ(pages->requestCount(), 0u);

    // With a presenter the same call loads the page.
    send("displayTargetWithTargetViewController:targetUrl:autoCloseSurvey:",
         {std::shared_ptr<objc::Object>(home), std::string(kTarget), true});
    // Exactly one request: the one screen made loads its page once.
    EXPECT_TRUE(settleUntil([&] { return pages->requestCount() == 1; }));
    // Restores the default loader for later tests.
    webkit::WKWebView::setPageLoader(nullptr);
}

TEST_F(LegacyFacadeTest, CloseListenerIsReplacedAndClearedThroughTheFacade) {
    // The facade stores listeners in this process-wide instance.
    auto callbacks = ClientCallbackUtils::shared();
    std::vector<std::string> calls;
    send("setEmbeddedFeedbackDialogCloseListenerWithListener:",
         {legacyfacade::CloseListener([&] { calls.push_back("first"); })});
    send("setEmbeddedFeedbackDialogCloseListenerWithListener:",
         {legacyfacade::CloseListener([&] { calls.push_back("second"); })});
    // Only the second listener runs: setting replaces, it does not add.
    callbacks->callEmbeddedFeedbackDialogCloseListener();
    // The listener runs on the main loop, so the test waits for it.
    ASSERT_TRUE(settleUntil([&] { return !calls.empty(); }));
    EXPECT_EQ(calls, std::vector<std::string>{"second"});

    send("setEmbeddedFeedbackDialogCloseListenerWithListener:",
         {legacyfacade::CloseListener([&] { calls.push_back("third"); })});
    EXPECT_TRUE(callbacks->hasEmbeddedFeedbackDialogCloseListener());
    // An empty argument clears the listener.
    send("setEmbeddedFeedbackDialogCloseListenerWithListener:", {std::any{}});
    EXPECT_FALSE(callbacks->hasEmbeddedFeedbackDialogCloseListener());
}

TEST_F(LegacyFacadeTest, ViewVisitsAreCountedByNameAndResetTogether) {
    // The counter is process-wide, so the test resets it before counting.
    auto counter = ViewCounter::instance();
    send("resetViewCounter");
    for (int i = 0; i < 3; ++i) send("registerViewVisitWithViewName:", {std::string("Home")});
    send("registerViewVisitWithViewName:", {std::string("Cart")});
    send("registerViewVisitWithViewName:", {42});  // not a name: nothing counted
    // Counts are kept per name, taken only from text names.
    EXPECT_EQ(counter->viewsVisited(), (std::map<std::string, int>{{"Cart", 1}, {"Home", 3}}));
    send("resetViewCounter");
    // Reset empties the map rather than zeroing each name.
    EXPECT_TRUE(counter->viewsVisited().empty());
}

TEST_F(LegacyFacadeTest, ResetTimerStartsTheTimerNow) {
    const auto fixed = foundation::Date::fromTimeIntervalSince1970(1'800'000'000.5);
    // Fixing the clock makes the start time an exact, known value, half a second included.
    foundation::Date::setNowProvider([fixed] { return fixed; });
    send("resetTimer");
    // Restored right after the call, so only resetTimer sees the fixed time.
    foundation::Date::resetNowProvider();
    // The timer's start is stored as seconds since 1970, with the fraction kept.
    EXPECT_DOUBLE_EQ(DurationTimer::shared()->mStartSeconds(), 1'800'000'000.5);
}

}  // namespace
