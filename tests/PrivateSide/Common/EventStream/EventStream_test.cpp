/*
 * Behaviour tests for EventStream. The fixture injects a recording logger and a manual clock, so
 * flush delays only pass when a test advances the clock. Events are held until flush, then sent to
 * the subscribers present at that moment; later events are sent at once. The tests cover repeated
 * or cancelled flushes, startBuffering, typed subscriptions, the 1000-event cap, calls made from
 * inside a subscriber, log levels, and the shared instance.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PrivateSide/Common/EventStream/EventStream.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "platform/concurrency/Clock.hpp"
#include "platform/oslog/LogSink.hpp"
#include "support/EventStreamTestSupport.hpp"
#include "support/LogTestSupport.hpp"

using namespace tvm;
using namespace tvmtest;
using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

namespace {

class EventStreamTest : public ::testing::Test {
protected:
    // Every fixture test shares these: the clock moves only on advance(), and `early` subscribes
    // before any flush.
    std::shared_ptr<RecordingLog> logger = std::make_shared<RecordingLog>();
    std::shared_ptr<concurrency::ManualClock> clock = std::make_shared<concurrency::ManualClock>();
    std::shared_ptr<EventStream> stream = std::make_shared<EventStream>(logger, clock);
    std::shared_ptr<Received> early = std::make_shared<Received>();
};

}  // namespace

TEST_F(EventStreamTest, HeldEventsReachEarlierSubscribersAtFlushBeforeAnythingLater) {
    auto subscription = collect(*stream, early);
    stream->publish(custom("a"));
    stream->publish(custom("b"));
    // A new stream holds events, so nothing reaches the subscriber before flush.
    EXPECT_TRUE(early->values().empty());

    flushAndWait(stream);
    EXPECT_EQ(early->values(), (Strings{"a", "b"}));

    auto late = std::make_shared<Received>();
    auto lateSubscription = collect(*stream, late);
    stream->publish(custom("c"));
    EXPECT_EQ(early->values(), (Strings{"a", "b", "c"}));
    // A subscriber added after the flush sees only live events, not the held ones.
    EXPECT_EQ(late->values(), Strings{"c"});  // none of the held ones

    // Order of lines: one buffering line for each held event, the flush line, then one publishing
    // line for each of a, b and c.
    EXPECT_EQ(logger->messages(),
              (Strings{"SDK not initialized. Buffering event", "SDK not initialized. Buffering event",
                       "Flushing EventStream's buffer.", "Publishing event", "Publishing event",
                       "Publishing event"}));
    for (const auto& line : logger->lines()) {
        EXPECT_FALSE(line.error);
        EXPECT_EQ(line.tag, LogTag::eventStream);
    }
    EXPECT_EQ(logger->lines()[0].metadata, (LogMetadata{{"event", description(custom("a"))}}));
    // Index 4 is the second "Publishing event", the one written for "b" during the flush.
    EXPECT_EQ(logger->lines()[4].metadata, (LogMetadata{{"event", description(custom("b"))}}));
    EXPECT_TRUE(logger->lines()[2].metadata.empty());
}

TEST_F(EventStreamTest, ASecondFlushWritesTheErrorLineOnceAndChangesNothing) {
    auto subscription = collect(*stream, early);
    flushAndWait(stream);
    flushAndWait(stream);

    const auto errors = logger->errors();
    // The second flush adds one error line with sendRemote set and no second flushing line.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "Invalid usage of a method. The buffer has already been flushed.");
    EXPECT_TRUE(errors[0].metadata.empty());
    EXPECT_TRUE(errors[0].sendRemote);
    EXPECT_EQ(logger->count("Flushing EventStream's buffer."), 1u);

    stream->publish(custom("still sending"));
    EXPECT_EQ(early->values(), Strings{"still sending"});
}

TEST_F(EventStreamTest, AZeroOrNegativeDelayFlushesAtOnceWithoutTheClock) {
    // The list includes the most negative int64 as well as 0 and -5.
    for (std::int64_t delay : {std::int64_t{0}, std::int64_t{-5}, std::numeric_limits<std::int64_t>::min()}) {
        auto local = std::make_shared<EventStream>(logger, clock);
        auto received = std::make_shared<Received>();
        auto subscription = collect(*local, received);
        local->publish(custom("held"));
        flushAndWait(local, delay);  // the manual clock never moves: a sleep would never end
        EXPECT_EQ(received->values(), Strings{"held"}) << delay;
    }
    // No sleeper on the clock proves that none of these flushes waited.
    EXPECT_EQ(clock->sleeperCount(), 0u);
}

TEST_F(EventStreamTest, FlushWaitsForItsDelayOnTheInjectedClock) {
    auto subscription = collect(*stream, early);
    stream->publish(custom("held"));
    auto flush = startFlush(stream, 50);
    // Waiting for the flush to register its sleep first means the clock advance below is not
    // missed.
    ASSERT_TRUE(waitUntil([&] { return clock->sleeperCount() == 1; }));

    // 49 of the 50 ms: the sleeper is still pending and the event is still held.
    clock->advance(49ms);
    EXPECT_EQ(clock->sleeperCount(), 1u);
    EXPECT_FALSE(flush.isFinished());
    EXPECT_TRUE(early->values().empty());

    clock->advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return flush.isFinished(); }));
    EXPECT_EQ(early->values(), Strings{"held"});
}

TEST_F(EventStreamTest, CancellingTheFlushLeavesEveryEventHeld) {
    auto subscription = collect(*stream, early);
    stream->publish(custom("a"));
    auto flush = startFlush(stream, 50);
    ASSERT_TRUE(waitUntil([&] { return clock->sleeperCount() == 1; }));
    // Cancelling during the sleep ends the flush without releasing anything.
    flush.cancel();
    ASSERT_TRUE(waitUntil([&] { return flush.isFinished(); }));

    // Cancellation writes its own line, and the flush line never appears.
    EXPECT_EQ(logger->count("flushing cancelled due to CancellationError"), 1u);
    EXPECT_EQ(logger->count("Flushing EventStream's buffer."), 0u);
    stream->publish(custom("b"));  // still holding
    EXPECT_TRUE(early->values().empty());

    flushAndWait(stream);
    EXPECT_EQ(early->values(), (Strings{"a", "b"}));
}

TEST_F(EventStreamTest, StartBufferingKeepsWhatIsHeldAndAfterSendingStartsEmpty) {
    auto subscription = collect(*stream, early);
    stream->publish(custom("a"));
    stream->startBuffering();  // already holding: "a" stays
    stream->publish(custom("b"));
    flushAndWait(stream);
    EXPECT_EQ(early->values(), (Strings{"a", "b"}));

    stream->startBuffering();  // sending: holds from now on, nothing carried over
    stream->publish(custom("c"));
    EXPECT_EQ(early->values(), (Strings{"a", "b"}));
    flushAndWait(stream);
    EXPECT_EQ(early->values(), (Strings{"a", "b", "c"}));
    // One line for each startBuffering call, including the one made while already holding.
    EXPECT_EQ(logger->count("EventStream has started buffering events."), 2u);
    EXPECT_TRUE(logger->errors().empty());
}

TEST_F(EventStreamTest, TypedPublisherDeliversOnlyItsKind) {
    auto taps = std::make_shared<std::vector<std::string>>();
    // The typed subscription receives ButtonTapEvent values only; every other kind published below
    // is skipped.
    auto subscription = stream->events(EventKey<ButtonTapEvent>{}).sink([taps](const ButtonTapEvent& tap) {
        taps->push_back(tap.buttonIdentifier + ":" + std::string(toRaw(tap.detectionType)));
    });
    flushAndWait(stream);
    stream->publish(custom("checkout"));
    stream->publish(
        ScreenChangeEvent{1, {{"Home", "Screen"}}, ScreenChangeType::appear, DetectionType::manual});
    stream->publish(ButtonTapEvent{2, "buy", DetectionType::manual});
    stream->publish(TapInteractionEvent{3, {1, 2}});
    stream->publish(ButtonTapEvent{4, "buy", DetectionType::automatic});
    // The automatic detection type writes its raw text "auto".
    EXPECT_EQ(*taps, (Strings{"buy:manual", "buy:auto"}));
}

TEST_F(EventStreamTest, TheHeldListKeepsTheNewestThousandAndReportsDroppingOncePerHoldingPeriod) {
    auto subscription = collect(*stream, early);
    // 1005 events against a capacity of 1000 drop the 5 oldest, "0" through "4", and write the
    // full line once.
    for (int i = 0; i < 1005; ++i) stream->publish(custom(std::to_string(i)));
    const std::string fullLine = "EventStream buffer is full. Dropping oldest events";
    ASSERT_EQ(logger->count(fullLine), 1u);
    const auto errors = logger->errors();
    EXPECT_EQ(errors[0].metadata, (LogMetadata{{"capacity", "1000"}}));
    EXPECT_TRUE(errors[0].sendRemote);
    EXPECT_EQ(stream->droppedEventCount(), 5u);

    flushAndWait(stream);
    const auto values = early->values();
    ASSERT_EQ(values.size(), 1000u);
    // The oldest kept is "5", the newest "1004".
    EXPECT_EQ(values.front(), "5");
    EXPECT_EQ(values.back(), "1004");

    stream->startBuffering();  // a new holding period reports again
    for (int i = 0; i < 1002; ++i) stream->publish(custom("again"));
    EXPECT_EQ(logger->count(fullLine), 2u);
    // 1002 more drop 2, and the count is cumulative across periods: 5 + 2 = 7.
    EXPECT_EQ(stream->droppedEventCount(), 7u);
}

TEST_F(EventStreamTest, ASubscriberThatCallsBackIntoTheStreamIsRefusedInsteadOfDeadlocking) {
    std::weak_ptr<EventStream> weak = stream;
    // The subscriber holds a weak_ptr, so it does not keep the stream alive.
    auto subscription = stream->eventSubject().sink([weak](const Event& event) {
        auto self = weak.lock();
        const auto* received = std::get_if<CustomEvent>(&event);
        if (!self || !received || received->value != "outer") return;
        self->publish(custom("nested"));
        self->startBuffering();
    });
    auto recorder = collect(*stream, early);
    flushAndWait(stream);
    stream->publish(custom("outer"));
    stream->publish(custom("later"));  // the refused startBuffering changed nothing: still sending

    // "nested" is refused and never delivered; "later" is sent live because the nested
    // startBuffering did nothing.
    EXPECT_EQ(early->values(), (Strings{"outer", "later"}));
    const auto errors = logger->errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].message, "EventStream was called from one of its subscribers. The call is ignored.");
    EXPECT_EQ(errors[0].metadata,
              (LogMetadata{{"operation", "publish"}, {"event", description(custom("nested"))}}));
    // Each refused call logs its operation name; publish also logs the event it refused.
    EXPECT_EQ(errors[1].metadata, (LogMetadata{{"operation", "startBuffering"}}));
}

// At info level the stream's info lines are not written to the sink; after switching to debug, one
// publish writes exactly one line.
TEST(EventStreamLogging, InfoLinesShowOnlyAtDebugAndEachPublishWritesOne) {
    auto sink = std::make_shared<oslog::CapturingLogSink>();
    oslog::ScopedLogSink installed(sink);
    auto log = tvmtest::makeFrameworkLog(LogLevel::info);
    auto stream = std::make_shared<EventStream>(log, tvm::SystemClock::shared());

    stream->publish(custom("held"));
    stream->startBuffering();
    flushAndWait(stream);
    stream->publish(custom("sent"));
    // Held, buffering, flushing and publishing lines at info level all stay out of the sink.
    EXPECT_TRUE(sink->messages("EVENT_STREAM").empty());

    log->setLogLevel(LogLevel::debug);
    stream->publish(ButtonTapEvent{1700000000000, "buy", DetectionType::manual});
    EXPECT_EQ(
        sink->messages("EVENT_STREAM"),
        Strings{
            R"x([T-TVM][EVENT_STREAM] Publishing event ["event": "ButtonTapEvent(timestamp: 1700000000000, )x"
            R"x(buttonIdentifier: \"buy\", detectionType: manual)"])x"});
}

TEST(EventStreamShared, IsOneInstanceEvenWhenFirstCallsRace) {
    std::vector<EventStream*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // Each thread writes only its own slot, and the joins come before any slot is read.
        threads.emplace_back([&seen, i] { seen[i] = EventStream::shared().get(); });
    }
    for (auto& thread : threads) thread.join();
    for (EventStream* instance : seen) EXPECT_EQ(instance, seen[0]);
    EXPECT_NE(seen[0], nullptr);
}
