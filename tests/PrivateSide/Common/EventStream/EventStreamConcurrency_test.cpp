/*
 * Stress tests for EventStream across threads. The first runs eight publishers, a subscriber that
 * stays for the whole test, and a thread that keeps subscribing and cancelling, with a flush
 * triggered midway, then checks that each publisher's events arrive once and in order. The second
 * shows that a coroutine resumed by an event can publish afterwards without being refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PrivateSide/Common/EventStream/EventStream.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "platform/combine/FirstValue.hpp"
#include "support/EventStreamTestSupport.hpp"
#include "support/LogTestSupport.hpp"

using namespace tvm;
using namespace tvmtest;

TEST(EventStreamConcurrency, PublishersOnEightThreadsLoseAndDuplicateNothingWhileSubscribersComeAndGo) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    auto log = tvmtest::makeFrameworkLog(LogLevel::info);
    // The third argument is set to kThreads * kPerThread = 16000, matching the test's expectation
    // that nothing is dropped before the flush.
    auto stream = std::make_shared<EventStream>(log, nullptr, kThreads * kPerThread);
    auto steady = std::make_shared<Received>();
    auto subscription = collect(*stream, steady);

    std::atomic<int> published{0};
    std::atomic<bool> publishing{true};
    // Subscribing and cancelling in a loop makes subscriber changes race with deliveries, while
    // `steady` stays subscribed throughout.
    std::thread churn([&] {
        while (publishing) {
            auto transient = collect(*stream, std::make_shared<Received>());
            std::this_thread::yield();
            transient.cancel();
        }
    });
    std::vector<std::thread> publishers;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop variable changes; stream and published are
        // shared by reference.
        publishers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                stream->publish(custom(std::to_string(t) + ":" + std::to_string(i)));
                published.fetch_add(1);
            }
        });
    }
    // Flush half-way: held events and live ones interleave in one order.
    ASSERT_TRUE(waitUntil([&] { return published.load() >= kThreads * kPerThread / 2; }));
    // Flushing once half the events are out means held and live deliveries are mixed in the one
    // sequence `steady` sees.
    flushAndWait(stream);
    for (auto& publisher : publishers) publisher.join();
    // The churn thread is stopped only after every publisher has joined, so subscriber changes
    // overlap all publishing.
    publishing = false;
    churn.join();

    const auto values = steady->values();
    ASSERT_EQ(values.size(), static_cast<std::size_t>(kThreads * kPerThread));
    // operator[] starts each publisher's counter at 0; for example "3:17" is accepted only when
    // next[3] is 17.
    std::map<int, int> next;  // per publisher: the index expected next
    for (const auto& value : values) {
        const auto colon = value.find(':');
        const int thread = std::stoi(value.substr(0, colon));
        const int index = std::stoi(value.substr(colon + 1));
        ASSERT_EQ(index, next[thread]) << "publisher " << thread << " out of order or duplicated";
        ++next[thread];
    }
    // Each publisher must have reached 2000, which rules out gaps at the end.
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kPerThread);
    EXPECT_EQ(stream->droppedEventCount(), 0u);
}

TEST(EventStreamConcurrency, AWaiterResumedFromInsideTheStreamsLockCanPublishAfterwards) {
    auto logger = std::make_shared<RecordingLog>();
    auto stream = std::make_shared<EventStream>(logger, tvm::SystemClock::shared());
    auto received = std::make_shared<Received>();
    auto subscription = collect(*stream, received);
    flushAndWait(stream);

    // The coroutine waits for the first custom event with value "go", then publishes "after" from
    // its own executor.
    auto waiter = [stream]() -> concurrency::Task<std::optional<std::string>> {
        auto isGo = [](const Event& event) {
            const auto* customEvent = std::get_if<CustomEvent>(&event);
            return customEvent && customEvent->value == "go";
        };
        auto first = co_await combine::firstValue(stream->eventSubject(), isGo);
        // Resumed on its own executor, not on the publisher's stack under the lock: publishing works.
        stream->publish(custom("after"));
        if (!first) co_return std::nullopt;
        co_return std::get<CustomEvent>(*first).value;
    };
    auto handle = concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(waiter));
    // The waiter subscribes at some point after the spawn: keep sending until it has seen one.
    ASSERT_TRUE(waitUntil([&] {
        stream->publish(custom("go"));
        return handle.isFinished();
    }));
    // The outer optional wraps the task result, the inner one is what the waiter returns.
    ASSERT_EQ(handle.result(), std::optional<std::optional<std::string>>(std::string("go")));
    const auto values = received->values();
    // Exactly one "after" shows the publish was carried out and not refused.
    EXPECT_EQ(std::count(values.begin(), values.end(), "after"), 1);
    // No errors means no call was refused as coming from inside a subscriber.
    EXPECT_TRUE(logger->errors().empty());
}
