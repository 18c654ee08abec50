/*
 * Tests the detectors orchestrator against fakes only. FakeDetection wires a
 * DetectorsOrchestratorImpl to fake screen and button detectors, fake signal listeners, and
 * factory lambdas that record every analyzer, gesture detector and button handler the orchestrator
 * asks for. Each test calls startDetection and then reads what the fakes recorded: which trackers
 * started, with which options, and which log lines came out in which order. Handlers captured by
 * the fakes are then called directly, the way the capture would call them, to check that they
 * forward only while the orchestrator lives. The last test instead compares lines that
 * processCapture() recorded from the real capture.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/CaptureTestSupport.hpp"

using namespace tvm;
using namespace capturetest;

namespace {

/// A controller family that records the tracking starts it receives.
class FakeSourceType final : public ScreenDetectableViewController {
public:
    // Keeps the options and the handler rather than acting on them, so a test can check the
    // options and later call the handler itself.
    void startTracking(const NavigationTrackingOptions& options, ScreenChangeHandler handler) override {
        starts.push_back(options);
        handlers.push_back(std::move(handler));
    }
    std::vector<NavigationTrackingOptions> starts;
    std::vector<ScreenChangeHandler> handlers;
};

// One handleScreenChange call; the defaulted == lets whole vectors of calls be compared with
// EXPECT_EQ.
struct ScreenCall {
    std::string name;
    std::string type;
    ScreenChangeType change;
    bool operator==(const ScreenCall&) const = default;
};

class FakeScreenChangeDetector final : public ScreenChangeDetector {
public:
    // Returns the same FakeSourceType every time, so every start the orchestrator makes on it
    // lands in one `starts` list.
    std::shared_ptr<ScreenDetectableViewController> screenChangeSourceType() const override { return source; }
    void handleScreenChange(const std::string& name, const std::string& type,
                            ScreenChangeType change) override {
        calls->push_back({name, type, change});
    }
    std::shared_ptr<FakeSourceType> source = std::make_shared<FakeSourceType>();
    // Held through a shared_ptr so a test can copy it and keep reading the calls after the
    // detector itself is destroyed.
    std::shared_ptr<std::vector<ScreenCall>> calls = std::make_shared<std::vector<ScreenCall>>();
};

class FakeButtonTapDetector final : public ButtonTapDetector {
public:
    void handleButtonTap(const std::string& identifier) override { calls->push_back(identifier); }
    // Shared for the same reason as the screen calls: it must outlive the FakeDetection in the
    // release test.
    std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
};

/// An orchestrator over fakes only: nothing here touches the process-wide capture.
struct FakeDetection {
    std::shared_ptr<FakeScreenChangeDetector> screens = std::make_shared<FakeScreenChangeDetector>();
    std::shared_ptr<FakeButtonTapDetector> buttons = std::make_shared<FakeButtonTapDetector>();
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<FakeDeadTapListener> deadTaps = std::make_shared<FakeDeadTapListener>();
    std::shared_ptr<FakeRageTapListener> rageTaps = std::make_shared<FakeRageTapListener>();
    std::shared_ptr<FakeTapInteractionListener> tapInteractions =
        std::make_shared<FakeTapInteractionListener>();
    std::vector<std::shared_ptr<FakeGestureDetector>> gestureDetectorsMade;
    std::vector<std::shared_ptr<uikit::UIWindow>> analyzedWindows;
    std::vector<std::shared_ptr<FakeViewAnalyzer>> analyzersMade;
    std::vector<ButtonTapHandler> buttonHandlers;
    // Declared last because members are initialised in declaration order, so screens, buttons, log
    // and the listeners already exist when they are passed in. The lambdas capture `this`: the
    // analyzer factory records the window and returns a new FakeViewAnalyzer, the gesture factory
    // returns a new FakeGestureDetector, and the last one stores button handlers instead of
    // installing them.
    std::shared_ptr<DetectorsOrchestratorImpl> orchestrator = std::make_shared<DetectorsOrchestratorImpl>(
        screens, buttons, log,
        [this](std::shared_ptr<uikit::UIWindow> window) {
            analyzedWindows.push_back(window);
            analyzersMade.push_back(std::make_shared<FakeViewAnalyzer>());
            return analyzersMade.back();
        },
        [this] {
            gestureDetectorsMade.push_back(std::make_shared<FakeGestureDetector>());
            return gestureDetectorsMade.back();
        },
        deadTaps, rageTaps, tapInteractions,
        [this](ButtonTapHandler handler) { buttonHandlers.push_back(std::move(handler)); });
};

// Gives each line both flags false and empty metadata, so the comparison also requires the
// orchestrator's lines to carry none of them.
std::vector<tvmtest::RecordedLine> infoLines(const std::vector<std::pair<LogTag, std::string>>& lines) {
    std::vector<tvmtest::RecordedLine> out;
    for (const auto& [tag, message] : lines) out.push_back({false, tag, message, {}, false});
    return out;
}

TEST(DetectorsOrchestrator, EachSwitchCombinationStartsTheRightTrackersWithItsLogLinesInOrder) {
    using enum NavigationTrackingOption;
    // Each of the 8 values is one combination of the three switches; for example bits = 5 (binary
    // 101) turns UIKit screens and buttons on and SwiftUI screens off.
    for (int bits = 0; bits < 8; ++bits) {
        const bool uiKitScreens = (bits & 1) != 0;
        const bool swiftUIScreens = (bits & 2) != 0;
        const bool buttonTaps = (bits & 4) != 0;
        SCOPED_TRACE(testing::Message() << "uiKit " << uiKitScreens << ", swiftUI " << swiftUIScreens
                                        << ", buttons " << buttonTaps);
        // A fresh FakeDetection per combination, so no recorded start, handler or log line carries
        // over to the next one.
        FakeDetection detection;
        auto window = std::make_shared<uikit::UIWindow>();
        detection.orchestrator->startDetection(
            TovenmarkConfiguration(uiKitScreens, swiftUIScreens, buttonTaps), window);

        // Gestures and signal listeners start whatever the switches say, on the same gestures.
        ASSERT_EQ(detection.gestureDetectorsMade.size(), 1u);
        const auto& gestures = *detection.gestureDetectorsMade[0];
        EXPECT_EQ(gestures.attachedTo, std::vector<std::shared_ptr<uikit::UIWindow>>{window});
        EXPECT_EQ(detection.analyzedWindows, std::vector<std::shared_ptr<uikit::UIWindow>>{window});
        EXPECT_EQ(detection.deadTaps->record.analyzer, detection.analyzersMade.at(0));
        // One tap sent through the only gesture detector must reach all three listeners, which
        // proves each was started on that detector's gestures, and exactly once.
        gestures.subject.send(GestureEvent::tap({1, 2, 3}));
        for (const auto* record :
             {&detection.deadTaps->record, &detection.rageTaps->record, &detection.tapInteractions->record}) {
            EXPECT_EQ(record->starts, 1);
            EXPECT_EQ(record->gesturesReceived, 1);
        }

        NavigationTrackingOptions options;
        if (uiKitScreens) options.insert(uiKit);
        if (swiftUIScreens) options.insert(swiftUI);
        // The source is started at most once, with the union of the enabled screen options; with
        // both screen switches off it must not be started at all, not even with empty options.
        EXPECT_EQ(detection.screens->source->starts, options.empty()
                                                         ? std::vector<NavigationTrackingOptions>{}
                                                         : std::vector<NavigationTrackingOptions>{options});
        EXPECT_EQ(detection.buttonHandlers.size(), buttonTaps ? 1u : 0u);

        // The expected order: gestures, then listeners, then screen tracking, then button
        // tracking, and "Detection started." always last; the two tracking lines appear only when
        // their trackers start.
        std::vector<std::pair<LogTag, std::string>> expected{
            {LogTag::detection, "Gesture detection has been started."},
            {LogTag::detection, "Signal listeners started."},
        };
        if (!options.empty())
            expected.emplace_back(LogTag::detection, "Automatic screen tracking has been started.");
        if (buttonTaps)
            expected.emplace_back(LogTag::detection, "Automatic button tracking has been started.");
        expected.emplace_back(LogTag::detection, "Detection started.");
        EXPECT_EQ(detection.log->lines(), infoLines(expected));
    }
}

// A second start must not build another gesture detector; it attaches the existing one to the
// window again, so `attachedTo` holds two entries.
TEST(DetectorsOrchestrator, ASecondStartKeepsTheFirstGestureDetector) {
    FakeDetection detection;
    auto window = std::make_shared<uikit::UIWindow>();
    const TovenmarkConfiguration none(false, false, false);
    detection.orchestrator->startDetection(none, window);
    detection.orchestrator->startDetection(none, window);
    ASSERT_EQ(detection.gestureDetectorsMade.size(), 1u);
    EXPECT_EQ(detection.orchestrator->gestureDetector(), detection.gestureDetectorsMade[0]);
    EXPECT_EQ(detection.gestureDetectorsMade[0]->attachedTo.size(), 2u);
}

TEST(DetectorsOrchestrator, HandlersPassChangesOnOnlyWhileTheDetectorsExist) {
    auto detection = std::make_unique<FakeDetection>();
    detection->orchestrator->startDetection(TovenmarkConfiguration(true, false, true),
                                            std::make_shared<uikit::UIWindow>());
    ASSERT_EQ(detection->screens->source->handlers.size(), 1u);
    ASSERT_EQ(detection->buttonHandlers.size(), 1u);
    // Copies taken before the reset so the handlers and the call lists outlive the FakeDetection.
    const auto screenHandler = detection->screens->source->handlers[0];
    const auto buttonHandler = detection->buttonHandlers[0];
    const auto screenCalls = detection->screens->calls;
    const auto buttonCalls = detection->buttons->calls;

    screenHandler("Home", "UIViewController", ScreenChangeType::disappear);
    buttonHandler("pay");
    EXPECT_EQ(*screenCalls,
              (std::vector<ScreenCall>{{"Home", "UIViewController", ScreenChangeType::disappear}}));
    EXPECT_EQ(*buttonCalls, std::vector<std::string>{"pay"});

    detection.reset();  // the orchestrator and its detectors are gone; the capture keeps its handlers
    // After the reset both handlers must do nothing; since the call lists survive, a handler that
    // still reached its detector would push their sizes past 1.
    screenHandler("Later", "UIViewController", ScreenChangeType::appear);
    buttonHandler("later");
    EXPECT_EQ(screenCalls->size(), 1u);
    EXPECT_EQ(buttonCalls->size(), 1u);
}

TEST(DetectorsOrchestrator, TheRealCaptureLogsItsOwnLinesBetweenTheOrchestratorsLines) {
    // The real capture adds its own navigation-tagged line between "Signal listeners started." and
    // the orchestrator's screen line.
    EXPECT_EQ(processCapture().startLines,
              infoLines({
                  {LogTag::detection, "Gesture detection has been started."},
                  {LogTag::detection, "Signal listeners started."},
                  {LogTag::navigation, "Automatic screen tracking started."},
                  {LogTag::detection, "Automatic screen tracking has been started."},
                  {LogTag::detection, "Automatic button tracking has been started."},
                  {LogTag::detection, "Detection started."},
              }));
    // When the capture fails to start, its failure lines come before the orchestrator's own "has
    // been started" lines, which are still logged; only the messages are compared here, not tags
    // or flags.
    const std::vector<std::string> failedStart{
        "Gesture detection has been started.",
        "Signal listeners started.",
        "Automatic screen tracking failed to start.",
        "Automatic screen tracking has been started.",
        "Automatic button tracking failed to start.",
        "Automatic button tracking has been started.",
        "Detection started.",
    };
    std::vector<std::string> messages;
    for (const auto& line : processCapture().failedStartLines) messages.push_back(line.message);
    EXPECT_EQ(messages, failedStart);
}

}  // namespace
