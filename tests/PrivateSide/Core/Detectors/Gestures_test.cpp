/*
 * Tests the tap gesture pipeline on a visible 400 by 800 window. The fixture builds a
 * GestureDetectorImpl from a single-tap and a quadruple-tap recognizer, attaches it to the window,
 * drives taps through window->tap and records every event the EventStream publishes. The
 * recognizers read a clock that returns the fixture's `now`, so the test chooses each tap's
 * timestamp, while the uptime passed to a tap is the touch's own time. TapInteraction, RageTap and
 * DeadTap listeners are started on the detector's gestures; AnalyzerDouble holds each dead-tap
 * analysis until the test answers it, so the test controls when, and in which order, answers
 * arrive.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "PrivateSide/Common/EventStream/EventStream.hpp"
#include "PrivateSide/Core/Detectors/Gestures/DeadTapSignalListenerImpl.hpp"
#include "PrivateSide/Core/Detectors/Gestures/GestureDetectorImpl.hpp"
#include "PrivateSide/Core/Detectors/Gestures/RageTapSignalListenerImpl.hpp"
#include "PrivateSide/Core/Detectors/Gestures/TapInteractionListenerImpl.hpp"
#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/FakeClock.hpp"
#include "support/RecordingLog.hpp"
#include "support/RunTask.hpp"

using namespace tvm;

namespace {

// Holds every analysis until the test answers it.
class AnalyzerDouble final : public ViewAnalyzer {
public:
    // Stores the completion without calling it; a test later calls pending[i](result) in whatever
    // order it needs.
    void analyze(Completion completion) override { pending.push_back(std::move(completion)); }
    std::vector<Completion> pending;
};

// The timestamp is in milliseconds since 1970; the point is kept in double so the helper can check
// its narrowing to float.
struct Expected {
    std::int64_t timestamp;
    double x;
    double y;
};

// The size is checked with ASSERT first so the loop never indexes past either vector; in this void
// helper a failed ASSERT returns only from the helper.
template <typename T>
void expectSignals(const std::vector<T>& actual, const std::vector<Expected>& expected, const char* label) {
    ASSERT_EQ(actual.size(), expected.size()) << label;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].timestamp, expected[i].timestamp) << label << " #" << i;
        // The point is narrowed to single precision, exactly.
        EXPECT_EQ(actual[i].target.x, static_cast<float>(expected[i].x)) << label << " #" << i;
        EXPECT_EQ(actual[i].target.y, static_cast<float>(expected[i].y)) << label << " #" << i;
    }
}

class TapGestures : public ::testing::Test {
protected:
    // The subscription is kept in a member so publishing reaches `published` for the whole test.
    // The clock converts `now` from milliseconds to seconds: 1'700'000'000'123 becomes
    // 1'700'000'000.123.
    void SetUp() override {
        tvmtest::runTask(stream->flush(0));  // send at once from now on
        subscription =
            stream->eventSubject().sink([this](const Event& event) { published.push_back(event); });
        window->setHidden(false);
        auto clock = tvmtest::readingClock(
            [this] { return foundation::Date::fromTimeIntervalSince1970(static_cast<double>(now) / 1000); });
        singleTap = std::make_shared<SingleTapGestureRecognizer>(1, clock);
        quadrupleTap = std::make_shared<QuadrupleTapGestureRecognizer>(4, clock);
        detector = GestureDetectorImpl::make(singleTap, quadrupleTap);
        detector->attach(window);
    }

    // Picks one event type out of the published variants, keeping publish order.
    template <typename T>
    std::vector<T> eventsOf() const {
        std::vector<T> out;
        for (const auto& event : published) {
            if (const T* typed = std::get_if<T>(&event)) out.push_back(*typed);
        }
        return out;
    }

    // One tap at `point`, recognized at `atMilliseconds`; `uptime` is the touch's own clock.
    void tap(uikit::CGPoint point, std::int64_t atMilliseconds, double uptime) {
        // Set before the tap because the recognizers read the clock while the tap is handled.
        now = atMilliseconds;
        window->tap(point, uptime);
    }

    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<EventStream> stream = std::make_shared<EventStream>(log, tvm::SystemClock::shared());
    std::vector<Event> published;
    combine::AnyCancellable subscription;
    // Only a starting value; each tap overwrites it with the time the test wants recorded.
    std::int64_t now = 1'700'000'000'000;
    std::shared_ptr<uikit::UIWindow> window =
        std::make_shared<uikit::UIWindow>(uikit::CGRect::make(0, 0, 400, 800));
    std::shared_ptr<SingleTapGestureRecognizer> singleTap;
    std::shared_ptr<QuadrupleTapGestureRecognizer> quadrupleTap;
    std::shared_ptr<GestureDetectorImpl> detector;
};

}  // namespace

// Taps at uptime 10.0 and 15.0 stay two single taps, each publishing its own time and point, with
// no rage tap; the recognizers sit on the window single tap first.
TEST_F(TapGestures, SingleTapsPublishTapInteractionsWithTheirOwnTimeAndPoint) {
    auto interactions = std::make_shared<TapInteractionListenerImpl>(stream);
    auto rageTaps = std::make_shared<RageTapSignalListenerImpl>(stream);
    interactions->start(detector->gestures());
    rageTaps->start(detector->gestures());

    tap({100.3, 200.7}, 1'700'000'000'123, 10.0);
    tap({300.1, 20.05}, 1'700'000'005'000, 15.0);  // far apart: two separate single taps

    expectSignals(eventsOf<TapInteractionEvent>(),
                  {{1'700'000'000'123, 100.3, 200.7}, {1'700'000'005'000, 300.1, 20.05}}, "taps");
    EXPECT_TRUE(eventsOf<RageTapSignalEvent>().empty());
    EXPECT_EQ(window->gestureRecognizers(),
              (std::vector<std::shared_ptr<uikit::UIGestureRecognizer>>{singleTap, quadrupleTap}));
}

TEST_F(TapGestures, FourQuickTapsPublishARageTapWithTheLastTouchAndTheFourthIsNoSingleTap) {
    auto interactions = std::make_shared<TapInteractionListenerImpl>(stream);
    auto rageTaps = std::make_shared<RageTapSignalListenerImpl>(stream);
    interactions->start(detector->gestures());
    rageTaps->start(detector->gestures());

    const uikit::CGPoint points[] = {{50, 60}, {52, 61}, {49, 58}, {51.123456789, 59.987654321}};
    // Four taps 100 ms apart on the clock and 0.1 s apart in uptime; the last one, i = 3, is
    // recorded at 1'700'000'000'300 with uptime 20.3.
    for (int i = 0; i < 4; ++i) tap(points[i], 1'700'000'000'000 + 100 * i, 20.0 + 0.1 * i);

    // The two recognizers may not share a touch: the quadruple tap takes the fourth.
    expectSignals(eventsOf<TapInteractionEvent>(),
                  {{1'700'000'000'000, 50, 60}, {1'700'000'000'100, 52, 61}, {1'700'000'000'200, 49, 58}},
                  "single taps");
    // The rage tap carries the fourth tap's time and point, narrowed to float.
    expectSignals(eventsOf<RageTapSignalEvent>(), {{1'700'000'000'300, 51.123456789, 59.987654321}},
                  "rage tap");
}

TEST_F(TapGestures, TheDetectorBlocksOnlyItsOwnPairOfRecognizers) {
    uikit::UITapGestureRecognizer hostRecognizer;
    // Only the detector's own pair, in either order, is refused simultaneous recognition; a host
    // recognizer, or a recognizer paired with itself, is allowed.
    EXPECT_FALSE(detector->gestureRecognizerShouldRecognizeSimultaneouslyWith(*singleTap, *quadrupleTap));
    EXPECT_FALSE(detector->gestureRecognizerShouldRecognizeSimultaneouslyWith(*quadrupleTap, *singleTap));
    EXPECT_TRUE(detector->gestureRecognizerShouldRecognizeSimultaneouslyWith(*singleTap, hostRecognizer));
    EXPECT_TRUE(detector->gestureRecognizerShouldRecognizeSimultaneouslyWith(hostRecognizer, *quadrupleTap));
    EXPECT_TRUE(detector->gestureRecognizerShouldRecognizeSimultaneouslyWith(*singleTap, *singleTap));
}

TEST_F(TapGestures, ATapOnAButtonStillReachesTheButtonAndTheHostsRecognizers) {
    auto interactions = std::make_shared<TapInteractionListenerImpl>(stream);
    interactions->start(detector->gestures());
    auto button = std::make_shared<uikit::UIButton>(uikit::CGRect::make(100, 100, 120, 44));
    window->addSubview(button);
    int buttonActions = 0;
    button->addAction(std::make_shared<uikit::UIAction>([&buttonActions](const auto&) { ++buttonActions; }),
                      uikit::UIControlEvents::touchUpInside);
    // The host's own single-tap recognizer on the button, which does not cancel touches either.
    int hostTaps = 0;
    auto hostRecognizer = std::make_shared<uikit::UITapGestureRecognizer>();
    // With touch cancelling off, each of the two taps must reach the button's action, the host
    // recognizer and the tap-interaction listener alike.
    hostRecognizer->cancelsTouchesInView = false;
    auto hostAction = std::make_shared<uikit::UIAction>([&hostTaps](const auto&) { ++hostTaps; });
    hostRecognizer->addTarget(hostAction, uikit::UIAction::selector);  // targets are held weakly
    button->addGestureRecognizer(hostRecognizer);

    tap({150, 120}, 1'700'000'000'500, 30.0);
    tap({150, 120}, 1'700'000'001'500, 31.0);

    EXPECT_EQ(buttonActions, 2);
    EXPECT_EQ(hostTaps, 2);
    expectSignals(eventsOf<TapInteractionEvent>(),
                  {{1'700'000'000'500, 150, 120}, {1'700'000'001'500, 150, 120}}, "taps on the button");
}

TEST_F(TapGestures, ADeadTapIsPublishedOnlyWhenTheAnalysisFindsTheWindowUnchanged) {
    // Equal publishes a dead tap; NotEqual publishes nothing; Error publishes nothing but logs its
    // message behind the "Error during analysis: " prefix.
    const struct {
        const char* label;
        ViewAnalyzer::ComparisonResult result;
        bool published;
        std::vector<std::string> errors;
    } cases[] = {
        {"equal", ViewAnalyzer::Equal{}, true, {}},
        {"not equal", ViewAnalyzer::NotEqual{}, false, {}},
        {"error", ViewAnalyzer::Error{"snapshot failed"}, false, {"Error during analysis: snapshot failed"}},
    };
    double uptime = 40.0;
    for (const auto& c : cases) {
        // Events and log lines are cleared, and each case gets its own analyzer and listener,
        // while the detector is shared across cases.
        published.clear();
        log->clear();
        auto analyzer = std::make_shared<AnalyzerDouble>();
        auto listener = std::make_shared<DeadTapSignalListenerImpl>(stream, log);
        listener->start(detector->gestures(), analyzer);

        uptime += 10;  // far from the previous case's tap
        now = 1'700'000'000'000;
        tap({10.1, 20.2}, now, uptime);
        ASSERT_EQ(analyzer->pending.size(), 1U) << c.label;
        EXPECT_TRUE(eventsOf<DeadTapSignalEvent>().empty()) << c.label;  // nothing before the answer
        now += 1'500;                                                    // the answer comes later
        analyzer->pending[0](c.result);

        // The dead tap keeps the tap's own time, not the time of the answer 1'500 ms later.
        if (c.published) {
            expectSignals(eventsOf<DeadTapSignalEvent>(), {{1'700'000'000'000, 10.1, 20.2}}, c.label);
        } else {
            EXPECT_TRUE(eventsOf<DeadTapSignalEvent>().empty()) << c.label;
        }
        std::vector<std::string> errors;
        // Every error line must be tagged signal, carry no metadata and be marked for remote
        // sending.
        for (const auto& line : log->errors()) {
            errors.push_back(line.message);
            EXPECT_EQ(line.tag, LogTag::signal) << c.label;
            EXPECT_TRUE(line.metadata.empty()) << c.label;
            EXPECT_TRUE(line.sendRemote) << c.label;
        }
        EXPECT_EQ(errors, c.errors) << c.label;
    }
}

TEST_F(TapGestures, OverlappingAnalysesEachCarryTheirOwnTap) {
    auto analyzer = std::make_shared<AnalyzerDouble>();
    auto listener = std::make_shared<DeadTapSignalListenerImpl>(stream, log);
    listener->start(detector->gestures(), analyzer);

    tap({10, 10}, 1'700'000'000'000, 50.0);
    tap({300, 700}, 1'700'000'000'400, 50.4);
    // Both taps start an analysis before either is answered; answering the second first publishes
    // the events in answer order, each with its own tap's time and point.
    ASSERT_EQ(analyzer->pending.size(), 2U);
    analyzer->pending[1](ViewAnalyzer::Equal{});
    analyzer->pending[0](ViewAnalyzer::Equal{});

    expectSignals(eventsOf<DeadTapSignalEvent>(),
                  {{1'700'000'000'400, 300, 700}, {1'700'000'000'000, 10, 10}}, "answered in reverse order");
}

TEST_F(TapGestures, AReleasedListenerPublishesNothingButAFailedAnalysisIsStillLogged) {
    auto interactions = std::make_shared<TapInteractionListenerImpl>(stream);
    auto rageTaps = std::make_shared<RageTapSignalListenerImpl>(stream);
    auto deadTaps = std::make_shared<DeadTapSignalListenerImpl>(stream, log);
    auto analyzer = std::make_shared<AnalyzerDouble>();
    interactions->start(detector->gestures());
    rageTaps->start(detector->gestures());
    deadTaps->start(detector->gestures(), analyzer);

    tap({10, 10}, 1'700'000'000'000, 60.0);
    tap({300, 10}, 1'700'000'000'100, 60.1);
    ASSERT_EQ(eventsOf<TapInteractionEvent>().size(), 2U);
    ASSERT_EQ(analyzer->pending.size(), 2U);

    // With all three listeners released, four quick taps publish neither interactions nor a rage
    // tap and start no new analysis.
    interactions.reset();
    rageTaps.reset();
    deadTaps.reset();
    published.clear();
    for (int i = 0; i < 4; ++i) tap({200, 200}, 1'700'000'001'000 + i, 70.0 + 0.1 * i);
    EXPECT_TRUE(published.empty());
    EXPECT_EQ(analyzer->pending.size(), 2U);  // no new analysis either

    // A completion already handed out still runs: Equal then has no listener to publish for, while
    // Error still reaches the log.
    analyzer->pending[0](ViewAnalyzer::Equal{});  // the listener is gone: nothing to publish
    EXPECT_TRUE(published.empty());
    analyzer->pending[1](ViewAnalyzer::Error{"window gone"});
    EXPECT_EQ(log->errors(), (std::vector<tvmtest::RecordedLine>{
                                 {true, LogTag::signal, "Error during analysis: window gone", {}, true}}));
}

TEST_F(TapGestures, StartingAgainReplacesTheSubscription) {
    auto interactions = std::make_shared<TapInteractionListenerImpl>(stream);
    auto rageTaps = std::make_shared<RageTapSignalListenerImpl>(stream);
    auto deadTaps = std::make_shared<DeadTapSignalListenerImpl>(stream, log);
    auto firstAnalyzer = std::make_shared<AnalyzerDouble>();
    auto secondAnalyzer = std::make_shared<AnalyzerDouble>();
    // Starting twice must replace, not add: four taps give 3 interactions and 1 rage tap, not
    // twice that.
    for (int round = 0; round < 2; ++round) {
        interactions->start(detector->gestures());
        rageTaps->start(detector->gestures());
    }
    deadTaps->start(detector->gestures(), firstAnalyzer);
    // The dead-tap subscription moves to the second analyzer; it gets one analysis per single tap,
    // 3, because the fourth tap goes to the quadruple recognizer.
    deadTaps->start(detector->gestures(), secondAnalyzer);

    for (int i = 0; i < 4; ++i) tap({200, 200}, 1'700'000'000'000 + i, 80.0 + 0.1 * i);
    EXPECT_EQ(eventsOf<TapInteractionEvent>().size(), 3U);
    EXPECT_EQ(eventsOf<RageTapSignalEvent>().size(), 1U);
    EXPECT_TRUE(firstAnalyzer->pending.empty());
    EXPECT_EQ(secondAnalyzer->pending.size(), 3U);
}

TEST_F(TapGestures, AReleasedDetectorForwardsNothing) {
    std::vector<GestureEvent> gestures;
    auto kept =
        detector->gestures().sink([&gestures](const GestureEvent& gesture) { gestures.push_back(gesture); });
    tap({5, 5}, 1'700'000'000'000, 90.0);
    ASSERT_EQ(gestures, (std::vector<GestureEvent>{GestureEvent::tap({5, 5, 1'700'000'000'000})}));

    detector.reset();  // the recognizers stay on the window, but nothing forwards their taps
    // This tap, after the release, must not reach the still-held subscription.
    tap({5, 5}, 1'700'000'009'000, 99.0);
    EXPECT_EQ(gestures.size(), 1U);
}
