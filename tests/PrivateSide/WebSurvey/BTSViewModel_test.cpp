/*
 * Tests the survey screen's model, its once-only event reporter and the content view, using a
 * recording log, a recording reporter, a fake clock with a fixed date, and a main loop that the
 * tests pump by hand. Each ModelRig wires one model to its own bridge and coordinator, so a test
 * can call the callbacks the model installed on them and watch the results: dismissals and opened
 * links are counted in the rig. View tests render BTSContentView into a ViewGraph, change the
 * model's load state, and read the re-rendered node tree. Work the view starts in a task runs only
 * after the main loop is pumped.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PrivateSide/WebSurvey/BTSContentView.hpp"
#include "PrivateSide/WebSurvey/BTSViewModel.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/LocalizedString.hpp"
#include "platform/swiftui/ViewGraph.hpp"
#include "platform/uikit/UIAccessibility.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/webkit/WKWebView.hpp"
#include "support/FakeClock.hpp"
#include "support/WebSurveyTestSupport.hpp"

using namespace tvm;
using namespace websurveytest;

namespace {

// One survey's model with its own bridge, coordinator and reporter, and a dismissal that is counted.
struct ModelRig {
    // Members are initialised in declaration order before this body runs, so the log, reporter,
    // bridge and coordinator already exist when they are copied into the dependencies. The opener
    // and dismissal lambdas capture this, so a rig is only used where it was built and is never
    // copied or moved.
    explicit ModelRig(BTSCompletionCloseMode mode = BTSCompletionCloseMode::manual, bool voiceOver = false) {
        BTSViewModel::Dependencies dependencies;
        dependencies.surveyRequest = foundation::URLRequest(url("https://survey.example.com/s/1"));
        dependencies.javaScriptBridge = bridge;
        dependencies.navigationCoordinator = coordinator;
        dependencies.btsId = "BTS_1";
        dependencies.completionCloseMode = mode;
        dependencies.eventReporter = eventReporter;
        dependencies.externalURLOpener = [this](const foundation::URL& link) {
            opened.push_back(link.absoluteString());
        };
        // The flag is captured by value, so each model sees one fixed screen-reader answer for its
        // whole life.
        dependencies.isVoiceOverRunning = [voiceOver] { return voiceOver; };
        dependencies.logger = log;
        model = BTSViewModel::make(std::move(dependencies));
        // The dismissal hook is set on the finished model and only counts calls, so tests can
        // assert how many closes a path caused.
        model->onRequestDismiss = [this] { ++dismissals; };
    }

    // Every collaborator is shared rather than owned by the model, so the rig can keep using the
    // bridge, coordinator and records after the model is reset.
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<RecordingReporter> reporter = std::make_shared<RecordingReporter>();
    // The fake clock pins the date, so each reported event carries a timestamp the first test can
    // compare exactly.
    std::shared_ptr<BTSEventReporter> eventReporter = std::make_shared<BTSEventReporter>(
        "BTS_1", "SI_1", reporter, std::make_shared<tvmtest::FakeClock>(foundation::Date(1.5)));
    std::shared_ptr<BTSJavaScriptBridge> bridge =
        BTSJavaScriptBridge::make(url("https://survey.example.com/s/1"), log);
    std::shared_ptr<BTSWebViewNavigationCoordinator> coordinator =
        std::make_shared<BTSWebViewNavigationCoordinator>(log, concurrency::MainLoop::shared().executor());
    std::shared_ptr<BTSViewModel> model;
    std::vector<std::string> opened;
    int dismissals = 0;
};

// Returns the first representable node, which hosts the web view, or null when there is none.
// Tests assert it is not null before dereferencing it.
const swiftui::Node* representableIn(const swiftui::Node& root) {
    return root.findFirst(swiftui::NodeKind::representable);
}

}  // namespace

// Each report*Once call returns true only on its first call. The recorded names therefore hold one
// entry per operation, in call order. Every event carries the intercept segment first, then the
// survey action segment.
TEST(BTSEventReporter, SendsEachOperationOnceWithTheInterceptAndSurveySegments) {
    auto reporter = std::make_shared<RecordingReporter>();
    BTSEventReporter survey("BTS_1", "SI_1", reporter,
                            std::make_shared<tvmtest::FakeClock>(foundation::Date(1.5)));
    EXPECT_TRUE(survey.reportDisplayOnce());
    EXPECT_FALSE(survey.reportDisplayOnce());
    EXPECT_TRUE(survey.reportEngageOnce());
    EXPECT_FALSE(survey.reportEngageOnce());
    EXPECT_TRUE(survey.reportDismissOnce());
    EXPECT_FALSE(survey.reportDismissOnce());
    EXPECT_TRUE(survey.hasReportedDisplay() && survey.hasReportedEngage() && survey.hasReportedDismiss());
    EXPECT_EQ(reporter->operationNames(), (std::vector<std::string>{"display", "engage", "dismiss"}));
    const auto event = reporter->events().at(0);
    EXPECT_EQ(event.segments,
              (std::vector<LocationSegment>{
                  LocationSegment::intercept("SI_1"),
                  LocationSegment::action(LocationSegment::ActionType::bigTovenmarkSurvey, "BTS_1")}));
    // The timestamp comes from the fake clock, not wall time, so this comparison is exact.
    EXPECT_EQ(event.timestamp, foundation::Date(1.5).millisecondsSince1970());
}

// The log records every appearance, while the reporter removes duplicates. Two onAppear calls
// therefore give two log lines but one display event.
TEST(BTSViewModel, AppearingReportsDisplayOnceAndInstallsCallbacksThatHoldTheModelWeakly) {
    ModelRig rig;
    rig.model->onAppear();
    rig.model->onAppear();
    EXPECT_EQ(rig.log->count("BTS displayed."), 2u);
    EXPECT_EQ(rig.log->linesWith("BTS displayed.").at(0).metadata, (LogMetadata{{"btsId", "BTS_1"}}));
    EXPECT_EQ(rig.reporter->operationNames(), std::vector<std::string>{"display"});

    // onEvent here is the callback the model installed on the bridge. Two first taps set the
    // interaction flag and add a single engage.
    rig.bridge->onEvent()(BTSBridgeEvent::firstTap);
    rig.bridge->onEvent()(BTSBridgeEvent::firstTap);
    EXPECT_TRUE(rig.model->didInteractWithWebView());
    EXPECT_EQ(rig.reporter->operationNames(), (std::vector<std::string>{"display", "engage"}));

    // The state follows each load change and is not latched: failed can be followed by loaded.
    rig.coordinator->onLoadStateChange()(BTSWebLoadState::failed);
    EXPECT_EQ(rig.model->state.get(), BTSViewModel::ViewState::failed);
    rig.coordinator->onLoadStateChange()(BTSWebLoadState::loaded);
    EXPECT_EQ(rig.model->state.get(), BTSViewModel::ViewState::loaded);
    rig.coordinator->onOpenExternalURL()(url("https://www.example.com/terms"));
    EXPECT_EQ(rig.opened, std::vector<std::string>{"https://www.example.com/terms"});

    // Once the model is gone the callbacks do nothing.
    std::weak_ptr<BTSViewModel> weak = rig.model;
    // The rig held the only owning pointer, so once it is reset the model expires. This shows the
    // bridge and coordinator callbacks hold the model only weakly.
    rig.model.reset();
    EXPECT_TRUE(weak.expired());
    // Callbacks that fire after the model has expired must do nothing, so no dismissal is counted.
    rig.bridge->onEvent()(BTSBridgeEvent::endOfSurvey);
    rig.coordinator->onLoadStateChange()(BTSWebLoadState::failed);
    EXPECT_EQ(rig.dismissals, 0);
}

// Shows the decision table for the end of the survey. Only autoClose with VoiceOver off closes the
// screen: it logs one close and dismisses once. The other three combinations do neither.
TEST(BTSViewModel, ThePagesEndClosesOnlyInTheAutomaticModeWithTheScreenReaderOff) {
    struct Case {
        BTSCompletionCloseMode mode;
        bool voiceOver;
        bool closes;
    };
    for (const auto& c : {Case{BTSCompletionCloseMode::autoClose, false, true},
                          Case{BTSCompletionCloseMode::autoClose, true, false},
                          Case{BTSCompletionCloseMode::manual, false, false},
                          Case{BTSCompletionCloseMode::manual, true, false}}) {
        SCOPED_TRACE(std::string(toRaw(c.mode)) + (c.voiceOver ? " with VoiceOver" : ""));
        ModelRig rig(c.mode, c.voiceOver);
        rig.model->handleBridgeEvent(BTSBridgeEvent::endOfSurvey);
        EXPECT_EQ(rig.dismissals, c.closes ? 1 : 0);
        EXPECT_EQ(rig.log->count("BTS closed."), c.closes ? 1u : 0u);
        // The end of the page is never sent to the reporter, whether or not it closes the screen.
        EXPECT_TRUE(rig.reporter->events().empty()) << "the page's end reports nothing";
    }
}

// The application is a process-wide singleton, so its opened list is cleared before the check and
// again after it. This keeps other tests from seeing this URL.
TEST(BTSViewModel, TheOpenerAsksTheApplicationAndTheDefaultCheckThePlatform) {
    auto& application = uikit::UIApplication::shared();
    application.clearOpenedURLs();
    BTSViewModel::applicationURLOpener(application)(url("https://www.example.com/"));
    EXPECT_EQ(application.openedURLs(), std::vector<std::string>{"https://www.example.com/"});
    application.clearOpenedURLs();
    // Drains any work queued on the main loop so it does not run during a later test.
    concurrency::MainLoop::shared().runPending();

    // The VoiceOver flag is global. It is set back to false at the end so later tests see the
    // screen reader off.
    uikit::UIAccessibility::setVoiceOverRunning(true);
    EXPECT_TRUE(BTSViewModel::defaultVoiceOverCheck()());
    uikit::UIAccessibility::setVoiceOverRunning(false);
    EXPECT_FALSE(BTSViewModel::defaultVoiceOverCheck()());
}

// At first the screen shows a large progress indicator with a localized label. The web view is
// already in the tree but fully transparent, so it can load underneath while the close button's
// xmark image stays visible.
TEST(BTSContentView, FollowsTheLoadFromIndicatorToPageOrErrorAndBack) {
    ModelRig rig;
    swiftui::ViewGraph graph(BTSContentView{rig.model}.view());
    {
        const auto& root = graph.root();
        const auto* progress = root.findFirst(swiftui::NodeKind::progressView);
        ASSERT_NE(progress, nullptr) << graph.outline();
        EXPECT_EQ(progress->accessibilityLabel(), btsLocalizedString("BTSLoading", {}));
        EXPECT_EQ(progress->modifier<swiftui::modifier::ControlSizeModifier>()->size,
                  swiftui::ControlSize::large);
        ASSERT_NE(representableIn(root), nullptr);
        EXPECT_EQ(representableIn(root)->opacity(), 0.0);
        EXPECT_EQ(root.findFirst(swiftui::NodeKind::image)->get<swiftui::ImageProps>()->name, "xmark");
    }
    // The web view is kept so the test can later check that the same instance survives every state
    // change.
    const auto webView = std::dynamic_pointer_cast<webkit::WKWebView>(
        representableIn(graph.root())->get<swiftui::RepresentableProps>()->view);
    ASSERT_NE(webView, nullptr);

    // After a failure the indicator is removed and the error text appears. The warning icon is a
    // template image hidden from accessibility. The web view stays at opacity 0, and the close
    // button is the only button.
    rig.model->handleLoadStateChange(BTSWebLoadState::failed);
    {
        const auto& root = graph.root();
        EXPECT_EQ(root.findFirst(swiftui::NodeKind::progressView), nullptr);
        EXPECT_EQ(representableIn(root)->opacity(), 0.0) << "the web view stays beneath, transparent";
        const auto texts = root.texts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), btsLocalizedString("BTSError", {})), texts.end())
            << graph.outline();
        const auto images = root.findAll(swiftui::NodeKind::image);
        const auto warning = std::find_if(images.begin(), images.end(), [](const swiftui::Node* node) {
            return node->get<swiftui::ImageProps>()->name == "WarningIcon";
        });
        ASSERT_NE(warning, images.end());
        EXPECT_TRUE((*warning)->get<swiftui::ImageProps>()->isTemplate);
        EXPECT_EQ((*warning)->modifier<swiftui::modifier::AccessibilityHidden>()->hidden, true);
        EXPECT_EQ(root.findAll(swiftui::NodeKind::button).size(), 1u) << "no retry: only the close button";
    }

    // A load after a failure makes the web view opaque and removes the error text, so the failed
    // state is not permanent.
    rig.model->handleLoadStateChange(BTSWebLoadState::loaded);
    {
        const auto& root = graph.root();
        EXPECT_EQ(representableIn(root)->opacity(), 1.0);
        EXPECT_EQ(root.findFirst(swiftui::NodeKind::progressView), nullptr);
        const auto texts = root.texts();
        EXPECT_EQ(std::find(texts.begin(), texts.end(), btsLocalizedString("BTSError", {})), texts.end());
    }
    // The same web view throughout: the page was requested once.
    EXPECT_EQ(representableIn(graph.root())->get<swiftui::RepresentableProps>()->view, webView);
    // Only one request was loaded, so re-rendering for each state neither rebuilt the web view nor
    // reloaded the page.
    EXPECT_EQ(webView->loadedRequests().size(), 1u);
}

// A dark scheme is placed in the environment, yet the navigation stack prefers light, and the
// progress view inherits light. Interactive dismissal is disabled, so the close button is the way
// out.
TEST(BTSContentView, IsLightWithoutInteractiveDismissalAndTellsTheModelWhenShown) {
    ModelRig rig;
    swiftui::ViewGraph graph(BTSContentView{rig.model}.view());
    graph.setEnvironmentValue<swiftui::ColorSchemeKey>(swiftui::ColorScheme::dark);
    const auto& root = graph.root();
    const auto* stack = root.findFirst(swiftui::NodeKind::navigationStack);
    ASSERT_NE(stack, nullptr) << graph.outline();
    EXPECT_EQ(stack->modifier<swiftui::modifier::InteractiveDismissDisabled>()->disabled, true);
    EXPECT_EQ(stack->modifier<swiftui::modifier::PreferredColorScheme>()->scheme,
              swiftui::ColorScheme::light);
    EXPECT_EQ(root.findFirst(swiftui::NodeKind::progressView)->environment.get<swiftui::ColorSchemeKey>(),
              swiftui::ColorScheme::light);
    const auto* close = root.find(kBTSCloseButtonIdentifier);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->accessibilityLabel(), btsLocalizedString("BTSClose", {}));

    // The appearance work runs in a task, so nothing is logged until the loop is pumped. pumpUntil
    // runs the loop until the condition holds and fails the assertion if it never does.
    EXPECT_EQ(rig.log->count("BTS displayed."), 0u) << "the task starts on a later turn";
    ASSERT_TRUE(pumpUntil([&] { return rig.log->count("BTS displayed.") == 1; }));
    // Rendering again and draining the loop must not count as a second appearance, so display
    // stays at one log line and one event.
    graph.root();
    concurrency::MainLoop::shared().runPending();
    EXPECT_EQ(rig.log->count("BTS displayed."), 1u) << "re-rendering is not appearing again";
    EXPECT_EQ(rig.reporter->operationNames(), std::vector<std::string>{"display"});
}

// Runs once without and once with a first tap in the page. After a tap, closing reports engage,
// which came from the tap, and no dismiss. Without a tap, closing reports dismiss.
TEST(BTSContentView, TheCloseButtonReportsDismissOnlyWithoutATapInsideThePage) {
    for (const bool tapped : {false, true}) {
        SCOPED_TRACE(tapped ? "after a tap in the page" : "without a tap in the page");
        ModelRig rig;
        swiftui::ViewGraph graph(BTSContentView{rig.model}.view());
        rig.model->onAppear();
        const auto webView = std::dynamic_pointer_cast<webkit::WKWebView>(
            representableIn(graph.root())->get<swiftui::RepresentableProps>()->view);
        if (tapped) {
            // The message comes from the main frame of the survey's host, so the bridge accepts it
            // and the model reports engage.
            webView->simulateScriptMessage("btsBridge", "firstTap",
                                           {true, {}, {"https", "survey.example.com", 0}});
        }
        // Tapping by identifier finds the close button and runs its action, which dismisses and
        // logs a close as the last line.
        ASSERT_TRUE(graph.tap(kBTSCloseButtonIdentifier));
        EXPECT_EQ(rig.dismissals, 1);
        EXPECT_EQ(rig.reporter->operationNames(), tapped ? (std::vector<std::string>{"display", "engage"})
                                                         : (std::vector<std::string>{"display", "dismiss"}));
        const auto messages = rig.log->messages();
        EXPECT_EQ(messages.back(), "BTS closed.");
        // A second tap closes again but reports nothing more.
        ASSERT_TRUE(graph.tap(kBTSCloseButtonIdentifier));
        // The second tap dismisses again, but the reporter stays at two events because each
        // operation is reported once.
        EXPECT_EQ(rig.reporter->events().size(), 2u);
    }
}

// The texts are looked up in the framework bundle. Each key must resolve to a text of its own
// rather than falling back to the key.
TEST(BTSContentView, TextsComeFromTheFrameworkBundlesStrings) {
    const auto framework = foundation::Bundle::withIdentifier(foundation::Bundle::frameworkIdentifier);
    ASSERT_NE(framework, nullptr);
    EXPECT_EQ(btsResourceBundle({}), framework);
    for (const auto* key : {"BTSLoading", "BTSClose", "BTSError"}) {
        EXPECT_NE(btsLocalizedString(key, {}), key) << key << " has a text of its own";
        EXPECT_EQ(btsLocalizedString(key, {}), foundation::localizedString(*framework, key));
    }
    // A bundle that lacks a key answers the key, as the platform does.
    const auto empty = foundation::Bundle::make({});
    // A bundle without the key answers the key itself, so the inequality above would catch a
    // missing entry.
    EXPECT_EQ(foundation::localizedString(*empty, "BTSClose"), "BTSClose");
}
