/*
 * Tests BTSPresenter, which puts a web survey in a hosting controller over a root view controller.
 * It builds a JSON POST of the language and embedded data for the survey page, and refuses a root
 * that cannot present. It answers only once the presentation has completed and reports display and
 * dismiss through the reporter it is given. Tests run everything on the shared MainLoop, pumping
 * until a condition holds, and hold transition completions to observe the presentation in
 * mid-flight. The PromptPresenting entry and the production composition are checked too.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "PrivateSide/Core/Composition/CompositionRoot.hpp"
#include "PrivateSide/WebSurvey/BTSContentView.hpp"
#include "PrivateSide/WebSurvey/BTSEventReporter.hpp"
#include "PrivateSide/WebSurvey/BTSPresenter.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/swiftui/UIHostingController.hpp"
#include "platform/webkit/WKWebView.hpp"
#include "support/FakeClock.hpp"
#include "support/FrameworkRig.hpp"
#include "support/Paths.hpp"
#include "support/WebSurveyTestSupport.hpp"

using namespace tvm;
using namespace websurveytest;

namespace {

std::vector<std::uint8_t> fixtureBytes(const std::string& name) {
    // Reads the fixture whole, as raw bytes. An absent file shows up as an empty vector, which the
    // caller rejects.
    std::ifstream in((tvmtest::fixturesDir() / "websurvey" / name).string(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

class BTSPresenterTest : public ::testing::Test {
protected:
    // Holding transitions is a process-wide setting. Turning it off, releasing any held transition
    // and running pending work keeps a test that stopped mid-presentation from leaking state into
    // the next.
    void TearDown() override {
        uikit::UIViewController::setHoldsTransitionCompletions(false);
        uikit::UIViewController::releaseHeldTransitions();
        concurrency::MainLoop::shared().runPending();
    }

    /// Starts `present` on the main actor; the caller pumps until it has finished.
    concurrency::TaskHandle<bool> startPresenting(
        std::shared_ptr<uikit::UIViewController> root,
        BTSDefinition survey = definition("https://survey.example.com/s/1")) {
        // The lambda captures presenter, survey and root by value so they live as long as the
        // task. present gets survey instance SI_1, language EN and embedded data plan=premium.
        auto body = [presenter = presenter, survey, root]() -> concurrency::Task<bool> {
            auto presentation = presenter->present(survey, root, "SI_1", "EN", {{"plan", "premium"}});
            const bool shown = co_await std::move(presentation);
            co_return shown;
        };
        // Nothing runs until the caller pumps the main loop.
        return concurrency::spawn(concurrency::MainLoop::shared().executor(), std::move(body));
    }

    bool presentNow(std::shared_ptr<uikit::UIViewController> root) {
        auto task = startPresenting(std::move(root));
        EXPECT_TRUE(pumpUntil([&] { return task.isFinished(); }));
        // A task that never finished or has no result counts as not presented.
        return task.result().value_or(false);
    }

    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<RecordingReporter> reporter = std::make_shared<RecordingReporter>();
    // Reports from the presenter go to the recording reporter. The fake clock is fixed at
    // Date(1000).
    std::shared_ptr<BTSPresenter> presenter = std::make_shared<BTSPresenter>(
        reporter, log, std::make_shared<tvmtest::FakeClock>(foundation::Date(1000)),
        concurrency::MainLoop::shared().executor(), uikit::UIApplication::shared(), HostMainBundle{});
};

}  // namespace

TEST(BTSSurveyBody, IsCompactSortedJsonWithEscapedSlashesAndTheLanguage) {
    auto log = std::make_shared<tvmtest::RecordingLog>();
    // The fixture holds the exact expected bytes for these values. They include quotes, an
    // ampersand, a slash, a non-ASCII letter and a T_Language key of their own.
    const EmbeddedDataValues embedded{{"returnUrl", "https://shop.example/a?b=c&d=\"e\""},
                                      {"plan", "premium"},
                                      {"Campaign", "spring/sale"},
                                      {"zone", "Zürich"},
                                      {"T_Language", "XX"}};
    const auto expected = fixtureBytes("survey-body.json");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(text(makeSurveyBody("EN", embedded, log)), text(expected));

    // Keys come out sorted by byte: b and a given in that order come out as a then b, and
    // T_Language goes first since upper-case T sorts before lower-case letters.
    EXPECT_EQ(text(makeSurveyBody("DE", {{"b", "2"}, {"a", "1"}}, log)),
              R"({"T_Language":"DE","a":"1","b":"2"})");
    EXPECT_TRUE(log->lines().empty());

    // A value that is not UTF-8 is written as the platform's strings hold it, one U+FFFD per ill-formed
    // sequence, and the page still gets its body.
    EXPECT_EQ(text(makeSurveyBody("EN", {{"a", "\xff"}, {"b\xC3", "c"}}, log)),
              "{\"T_Language\":\"EN\",\"a\":\"\uFFFD\",\"b\uFFFD\":\"c\"}");
    EXPECT_TRUE(log->lines().empty());
}

TEST_F(BTSPresenterTest, ThePageRequestIsAJsonPostOfTheBodyAndNothingElse) {
    // The survey URL keeps its query in the request.
    const auto model = presenter->makeViewModel(
        definition("https://survey.example.com/s/1?x=1"), "EN", {{"plan", "premium"}},
        std::make_shared<BTSEventReporter>("BTS_1", "SI_1", reporter, SystemClock::shared()));
    const auto& request = model->surveyRequest();
    EXPECT_EQ(request.url(), url("https://survey.example.com/s/1?x=1"));
    EXPECT_EQ(request.httpMethod(), "POST");
    EXPECT_EQ(request.allHTTPHeaderFields(),
              (foundation::HTTPHeaderFields{{"Content-Type", "application/json; charset=UTF-8"}}));
    // Besides the body, the request carries only the content type, a 60 s timeout and the default
    // cache policy.
    EXPECT_EQ(request.timeoutInterval(), std::chrono::seconds(60));
    EXPECT_EQ(request.cachePolicy(), foundation::URLRequest::CachePolicy::useProtocolCachePolicy);
    ASSERT_TRUE(request.httpBody());
    EXPECT_EQ(text(*request.httpBody()), R"({"T_Language":"EN","plan":"premium"})");
    // A new model starts in loading, with no interaction, and takes its id from its event
    // reporter. Nothing is reported just by building it.
    EXPECT_EQ(model->state.get(), BTSViewModel::ViewState::loading);
    EXPECT_FALSE(model->didInteractWithWebView());
    EXPECT_EQ(model->btsId(), "BTS_1");
    EXPECT_TRUE(reporter->events().empty());
}

TEST_F(BTSPresenterTest, RefusesARootThatCannotPresentWithoutALineOrAReport) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<uikit::UIViewController>(HostWindow&)> prepare;
    };
    // Each case gives a root that cannot present now: one already presenting a settled child, one
    // whose view is in no window, one whose presentation is held mid-way, and one whose dismissal
    // is held mid-way.
    const std::vector<Case> cases{
        {"already presenting",
         [](HostWindow& host) {
             host.root->present(std::make_shared<uikit::UIViewController>(), false);
             // Pumping until the child has finished appearing leaves the root presenting, but not
             // in a transition.
             pumpUntil([&] { return !host.root->presentedViewController()->isBeingPresented(); });
             return host.root;
         }},
        {"view in no window", [](HostWindow&) { return std::make_shared<uikit::UIViewController>(); }},
        {"being presented",
         [](HostWindow& host) {
             auto inner = std::make_shared<uikit::UIViewController>();
             uikit::UIViewController::setHoldsTransitionCompletions(true);
             host.root->present(inner, true);
             return inner;
         }},
        {"being dismissed",
         [](HostWindow& host) {
             auto inner = std::make_shared<uikit::UIViewController>();
             host.root->present(inner, false);
             pumpUntil([&] { return !inner->isBeingPresented(); });
             uikit::UIViewController::setHoldsTransitionCompletions(true);
             inner->dismiss(true);
             return inner;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostWindow host;
        auto root = c.prepare(host);
        const auto before = root->presentedViewController();
        EXPECT_FALSE(presentNow(root));
        // The refused call must leave the root's presented controller as it was.
        EXPECT_EQ(root->presentedViewController(), before);
        // Holds are released per case, so the next case starts with no transition in progress.
        uikit::UIViewController::setHoldsTransitionCompletions(false);
        uikit::UIViewController::releaseHeldTransitions();
        concurrency::MainLoop::shared().runPending();
    }
    EXPECT_TRUE(log->lines().empty());
    EXPECT_TRUE(reporter->events().empty());
}

TEST_F(BTSPresenterTest, PresentsOverTheFullScreenAndAnswersOnceThePresentationHasCompleted) {
    HostWindow host;
    // Holding completions keeps the presentation in progress, so the task must not finish yet.
    uikit::UIViewController::setHoldsTransitionCompletions(true);
    auto task = startPresenting(host.root);
    ASSERT_TRUE(pumpUntil([&] { return host.root->presentedViewController() != nullptr; }));
    concurrency::MainLoop::shared().runPending();
    EXPECT_FALSE(task.isFinished()) << "the caller resumes with the presentation's completion";

    auto controller =
        std::dynamic_pointer_cast<swiftui::UIHostingController>(host.root->presentedViewController());
    ASSERT_NE(controller, nullptr);
    // The survey covers the full screen, cannot be swiped away, is always light, and controls the
    // status bar.
    EXPECT_EQ(controller->modalPresentationStyle(), uikit::UIModalPresentationStyle::overFullScreen);
    EXPECT_TRUE(controller->isModalInPresentation());
    EXPECT_EQ(controller->overrideUserInterfaceStyle(), uikit::UIUserInterfaceStyle::light);
    EXPECT_TRUE(controller->modalPresentationCapturesStatusBarAppearance());

    uikit::UIViewController::setHoldsTransitionCompletions(false);
    // Releasing the held transition completes the presentation, and the task answers true.
    uikit::UIViewController::releaseHeldTransitions();
    ASSERT_TRUE(pumpUntil([&] { return task.isFinished(); }));
    EXPECT_EQ(task.result(), true);

    // Shown: the page is requested, and display is reported once the screen has appeared.
    const auto* node = controller->renderedTree().findFirst(swiftui::NodeKind::representable);
    ASSERT_NE(node, nullptr);
    auto webView =
        std::dynamic_pointer_cast<webkit::WKWebView>(node->get<swiftui::RepresentableProps>()->view);
    ASSERT_NE(webView, nullptr);
    EXPECT_EQ(webView->loadedRequests().size(), 1u);
    // Display is reported after the screen has appeared, so it is waited for rather than checked
    // at once.
    ASSERT_TRUE(pumpUntil([&] { return reporter->events().size() == 1; }));
    EXPECT_EQ(reporter->operationNames(), std::vector<std::string>{"display"});
    EXPECT_EQ(log->count("BTS displayed."), 1u);

    // Closing dismisses the controller animated; once it is gone the screen and its web view go too.
    std::weak_ptr<swiftui::UIHostingController> weakController = controller;
    std::weak_ptr<webkit::WKWebView> weakWebView = webView;
    // The test drops its own strong references. Expiry after the close then shows nothing else
    // keeps the screen or web view alive.
    controller.reset();
    webView.reset();
    node = nullptr;
    ASSERT_TRUE(host.root->presentedViewController());
    auto shown =
        std::dynamic_pointer_cast<swiftui::UIHostingController>(host.root->presentedViewController());
    EXPECT_TRUE(shown->graph().tap(std::string(kBTSCloseButtonIdentifier)));
    EXPECT_EQ(shown->lastDismissalAnimated(), true);
    shown.reset();
    ASSERT_TRUE(pumpUntil([&] { return host.root->presentedViewController() == nullptr; }));
    // Pending work is run so that releases queued on the main loop happen before the weak
    // references are checked.
    concurrency::MainLoop::shared().runPending();
    EXPECT_TRUE(weakController.expired());
    EXPECT_TRUE(weakWebView.expired());
    EXPECT_EQ(reporter->operationNames(), (std::vector<std::string>{"display", "dismiss"}));
    EXPECT_EQ(log->count("BTS closed."), 1u);
}

// The page's end with automatic closing may arrive while the survey is still coming in, when the platform
// refuses a dismissal: the survey goes as soon as its presentation completes, its display reported once
// and nothing after the close.
TEST_F(BTSPresenterTest, AnEndThatClosesDuringThePresentationTakesTheSurveyAwayWhenItCompletes) {
    HostWindow host;
    uikit::UIViewController::setHoldsTransitionCompletions(true);
    auto task = startPresenting(
        host.root, definition("https://survey.example.com/s/1", BTSCompletionCloseMode::autoClose));
    ASSERT_TRUE(pumpUntil([&] { return host.root->presentedViewController() != nullptr; }));
    auto screen =
        std::dynamic_pointer_cast<swiftui::UIHostingController>(host.root->presentedViewController());
    ASSERT_NE(screen, nullptr);
    const auto* node = screen->renderedTree().findFirst(swiftui::NodeKind::representable);
    ASSERT_NE(node, nullptr);
    auto webView =
        std::dynamic_pointer_cast<webkit::WKWebView>(node->get<swiftui::RepresentableProps>()->view);
    ASSERT_NE(webView, nullptr);
    node = nullptr;
    // Display is logged while the screen is still being presented.
    ASSERT_TRUE(pumpUntil([&] { return log->count("BTS displayed.") == 1; }));
    ASSERT_TRUE(screen->isBeingPresented());

    // A frame from the survey's own https origin sends the end message.
    const webkit::WKFrameInfo page{true, {}, {"https", "survey.example.com", 0}};
    EXPECT_TRUE(webView->simulateScriptMessage("btsBridge", "endOfSurvey", page));
    concurrency::MainLoop::shared().runPending();
    // The close is logged at once, but the screen stays and is not dismissed while its
    // presentation runs.
    EXPECT_EQ(log->count("BTS closed."), 1u);
    EXPECT_EQ(host.root->presentedViewController(), screen);
    EXPECT_FALSE(screen->isBeingDismissed()) << "a dismissal during the presentation is refused";

    uikit::UIViewController::setHoldsTransitionCompletions(false);
    // Once the presentation completes, the task answers true and the survey is then dismissed,
    // animated.
    uikit::UIViewController::releaseHeldTransitions();
    ASSERT_TRUE(pumpUntil([&] { return task.isFinished(); }));
    EXPECT_EQ(task.result(), true);
    ASSERT_TRUE(pumpUntil([&] { return host.root->presentedViewController() == nullptr; }))
        << "the survey stays over the host";
    EXPECT_EQ(screen->lastDismissalAnimated(), true);

    std::weak_ptr<swiftui::UIHostingController> weakScreen = screen;
    screen.reset();
    webView.reset();
    concurrency::MainLoop::shared().runPending();
    EXPECT_TRUE(weakScreen.expired());
    // The close triggered by the page's end reports no dismiss; display remains the only report.
    EXPECT_EQ(reporter->operationNames(), std::vector<std::string>{"display"});
    EXPECT_EQ(log->count("BTS displayed."), 1u);
    EXPECT_EQ(log->count("BTS closed."), 1u);
}

TEST_F(BTSPresenterTest, TheFeaturesEntryTakesOnlyWebSurveysAndReportsThroughTheRequestsReporter) {
    HostWindow host;
    auto requestSink = std::make_shared<RecordingReporter>();
    // Reports for this entry go to requestSink under intercept SI_1 and the BTS_1 survey action.
    auto requestReporter = std::make_shared<PromptEventReporter>(
        requestSink, "SI_1",
        LocationSegment::action(LocationSegment::ActionType::bigTovenmarkSurvey, "BTS_1"),
        tvm::SystemClock::shared());
    // Goes through the PromptPresenting interface. An unfinished task gives a default outcome.
    auto presentContent = [&](PromptContent content) {
        auto body = [presenter = presenter, root = host.root, requestReporter,
                     content = std::move(content)]() mutable -> concurrency::Task<PromptOutcome> {
            PromptRequest request{std::move(content), root, "A1", "SI_1", "EN", {}, requestReporter};
            auto presentation = static_cast<PromptPresenting&>(*presenter).present(std::move(request));
            auto outcome = co_await std::move(presentation);
            co_return outcome;
        };
        auto task = concurrency::spawn(concurrency::MainLoop::shared().executor(), std::move(body));
        EXPECT_TRUE(pumpUntil([&] { return task.isFinished(); }));
        return task.result().value_or(PromptOutcome{});
    };

    // Non-survey content is refused with a default outcome, and nothing is presented.
    EXPECT_EQ(presentContent(NAFDefinition{}), PromptOutcome{});
    EXPECT_EQ(host.root->presentedViewController(), nullptr);

    EXPECT_EQ(presentContent(definition("https://survey.example.com/s/1")),
              (PromptOutcome{true, std::nullopt}));
    ASSERT_TRUE(pumpUntil([&] { return !requestSink->events().empty(); }));
    auto shown =
        std::dynamic_pointer_cast<swiftui::UIHostingController>(host.root->presentedViewController());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->graph().tap(std::string(kBTSCloseButtonIdentifier)));
    ASSERT_TRUE(pumpUntil([&] { return host.root->presentedViewController() == nullptr; }));
    // Display and dismiss both go through the request's reporter, and the presenter's own reporter
    // stays empty.
    EXPECT_EQ(requestSink->operationNames(), (std::vector<std::string>{"display", "dismiss"}));
    EXPECT_TRUE(reporter->events().empty()) << "the presenter's own reporter is for its other entry";
}

TEST(BTSComposition, TheProductionFeatureServicesShowWebSurveys) {
    auto log = std::make_shared<tvmtest::RecordingLog>();
    const auto environment = tvmtest::makeTestEnvironment("https://example.invalid", log);
    // The production services built for a test environment map the bigTovenmarkSurvey action to a
    // BTSPresenter.
    const auto services = makeFeatureServices(environment, nullptr, nullptr);
    const auto found = services.presenters.find(ActionType::bigTovenmarkSurvey);
    ASSERT_NE(found, services.presenters.end());
    EXPECT_NE(std::dynamic_pointer_cast<BTSPresenter>(found->second), nullptr);
}
