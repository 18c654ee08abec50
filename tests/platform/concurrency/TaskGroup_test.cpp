/*
 * Tests the structured-concurrency helpers on the global pool. withTaskGroup runs a body that adds
 * child tasks and reads their results with next() in completion order, and cancelAll or parent
 * cancellation reaches the children. The group waits for every child before it returns. Children
 * block on a Gate, which stores each child's continuation so the test decides when it resumes and
 * with what value; a wait ended by cancellation comes back as -1. Other tests cover
 * SerialJobQueue's one-job-at-a-time running and bounded backlog, CriticalSection's locking, and
 * how few pool threads a run of quick children wakes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "platform/concurrency/Continuation.hpp"
#include "platform/concurrency/CriticalSection.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/SerialJobQueue.hpp"
#include "platform/concurrency/Sleep.hpp"
#include "platform/concurrency/TaskGroup.hpp"
#include "support/Wait.hpp"

using namespace concurrency;
using namespace std::chrono_literals;
using tvmtest::waitUntil;

namespace {

Executor pool() {
    return GlobalExecutor::executor();
}

// A gate that children wait on until the test opens it; cancellable waits end early.
struct Gate {
    std::mutex mutex;
    std::vector<Continuation<int>> waiting;
    // Number of children parked so far, used to wait until all have reached the gate.
    std::size_t count() {
        std::lock_guard lock(mutex);
        return waiting.size();
    }
    // index is the order of arrival at the gate, which need not match creation order since
    // children start concurrently; at throws if no child has parked at that index.
    void open(std::size_t index, int value) {
        std::lock_guard lock(mutex);
        waiting.at(index).tryResume(value);
    }
};

// Parks under the gate's mutex, so count() sees the child once it is stored; value_or(-1) turns a
// wait that ended without a value into -1.
Task<int> waitAtGate(std::shared_ptr<Gate> gate) {
    auto park = [gate](Continuation<int> c) {
        std::lock_guard lock(gate->mutex);
        gate->waiting.push_back(std::move(c));
    };
    auto value = co_await withContinuation<int>(std::move(park));
    co_return value.value_or(-1);
}

}  // namespace

// Only the first result is checked. Opening slot 2 and waiting for one result makes 30 arrive
// first, while 10 and 20 are opened back to back and may arrive in either order.
TEST(TaskGroup, ResultsArriveInCompletionOrder) {
    auto gate = std::make_shared<Gate>();
    auto order = std::make_shared<CriticalSection<std::vector<int>>>();
    auto parent = spawn(pool(), [gate, order]() -> Task<void> {
        auto body = [gate, order](TaskGroup<int>& group) -> Task<void> {
            for (int i = 0; i < 3; ++i) group.addTask(waitAtGate(gate));
            for (;;) {
                // An empty optional means no child is left, which ends the loop.
                auto next = co_await group.next();
                if (!next) break;
                order->withLock([&](auto& v) { v.push_back(*next); });
            }
        };
        co_await withTaskGroup<int>(std::move(body));
    });
    ASSERT_TRUE(waitUntil([&] { return gate->count() == 3; }));
    // Open the gates in reverse order of the children's creation order.
    gate->open(2, 30);
    // Waiting here makes 30's arrival come strictly before the other openings.
    ASSERT_TRUE(waitUntil([&] { return order->get().size() == 1; }));
    gate->open(0, 10);
    gate->open(1, 20);
    ASSERT_TRUE(waitUntil([&] { return parent.isFinished(); }));
    const auto results = order->get();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results.front(), 30);
}

// The two gated children are cancelled and end with -1. The child added after cancelAll sees
// itself cancelled at start and returns -2. Results are sorted because completion order is not
// fixed, giving {-2, -1, -1}.
TEST(TaskGroup, CancelAllEndsGatedChildrenAndLateChildrenStartCancelled) {
    auto gate = std::make_shared<Gate>();
    auto parent = spawn(pool(), [gate]() -> Task<std::vector<int>> {
        auto body = [gate](TaskGroup<int>& group) -> Task<std::vector<int>> {
            group.addTask(waitAtGate(gate));
            group.addTask(waitAtGate(gate));
            group.cancelAll();
            auto late = []() -> Task<int> {
                const bool cancelled = co_await isCancelled();
                co_return cancelled ? -2 : 2;
            };
            group.addTask(late);
            std::vector<int> results;
            for (;;) {
                auto next = co_await group.next();
                if (!next) break;
                results.push_back(*next);
            }
            co_return results;
        };
        auto results = co_await withTaskGroup<int>(std::move(body));
        co_return results;
    });
    ASSERT_TRUE(waitUntil([&] { return parent.isFinished(); }, 5s));
    auto results = parent.result();
    ASSERT_TRUE(results.has_value());
    std::sort(results->begin(), results->end());
    EXPECT_EQ(*results, (std::vector<int>{-2, -1, -1}));
}

// The body returns 0 at once, yet withTaskGroup must not finish until both children end. The gated
// child ends when the parent's cancel reaches it; the stubborn one ends only once release is set.
// The answer is the body's 0, not any child's value.
TEST(TaskGroup, WaitsForAChildThatIgnoresCancellationAndParentCancellationReachesChildren) {
    std::atomic<bool> stubbornFinished{false};
    std::atomic<bool> release{false};
    auto gate = std::make_shared<Gate>();
    auto parent = spawn(pool(), [&, gate]() -> Task<int> {
        auto body = [&, gate](TaskGroup<int>& group) -> Task<int> {
            group.addTask(waitAtGate(gate));  // ends when the parent is cancelled
            auto stubborn = [&]() -> Task<int> {
                while (!release.load()) co_await sleepFor(1ms);  // cancelled sleeps end at once
                stubbornFinished = true;
                co_return 1;
            };
            group.addTask(stubborn);
            co_return 0;  // leaves both children running: the group must wait for them
        };
        const int answer = co_await withTaskGroup<int>(std::move(body));
        co_return answer;
    });
    ASSERT_TRUE(waitUntil([&] { return gate->count() == 1; }));
    parent.cancel();
    std::this_thread::sleep_for(50ms);  // give a wrong implementation the chance to return early
    // Still running because stubborn keeps looping until release.
    EXPECT_FALSE(parent.isFinished());
    release = true;
    ASSERT_TRUE(waitUntil([&] { return parent.isFinished(); }, 5s));
    EXPECT_TRUE(stubbornFinished);
    EXPECT_EQ(parent.result(), 0);
}

TEST(TaskGroup, AChildThatEndsAtOnceWakesNoOtherThread) {
    // An evaluation cycle starts children on strands of their own, most of which end at once. The
    // child's start, its end and its result's way back to the parent are continuations of the parent's
    // work, queued behind it on its thread: one after another, they wake no idle pool thread (each
    // wake-up costs an idle device battery).
    constexpr int kChildren = 100;
    // Each turn makes one group with one child returning 1, so the sum is kChildren when every
    // child's result arrives.
    auto parent = []() -> Task<int> {
        int sum = 0;
        for (int i = 0; i < kChildren; ++i) {
            auto body = [](TaskGroup<int>& group) -> Task<int> {
                group.addTask([]() -> Task<int> { co_return 1; });
                auto next = co_await group.next();
                co_return next.value_or(0);
            };
            sum += co_await withTaskGroup<int>(std::move(body));
        }
        co_return sum;
    };
    // Only wake-ups of threads carrying the pool's name count.
    auto isPool = [](int, const std::string& name) { return name == GlobalExecutor::threadName; };
    // A window can catch a wake-up that is not ours (the machine's load moves threads): the best of three.
    long fewest = -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto before = tvmtest::threadWakeUps();
        ASSERT_TRUE(before);
        auto handle = spawn(pool(), parent());
        ASSERT_TRUE(waitUntil([&] { return handle.isFinished(); }, 10s));
        const auto after = tvmtest::threadWakeUps();
        ASSERT_TRUE(after);
        EXPECT_EQ(handle.result(), kChildren);
        // Wake-ups of pool threads between the two snapshots.
        const long woken = tvmtest::wakeUpsBetween(*before, *after, isPool);
        if (fewest < 0 || woken < fewest) fewest = woken;
    }
    // The spawn from this thread wakes one pool thread.
    EXPECT_LT(fewest, kChildren / 10) << "pool wake-ups for " << kChildren << " children";
}

// Job a suspends twice in sleepFor. If the queue started b when a first suspended, b's lines would
// fall between a's; the expected log keeps all of a's lines before b's.
TEST(SerialJobQueue, JobsNeverInterleaveEvenWhenTheySuspend) {
    auto queue = SerialJobQueue::make();
    auto log = std::make_shared<CriticalSection<std::vector<std::string>>>();
    auto job = [log](std::string name) {
        return [log, name]() -> Task<void> {
            log->withLock([&](auto& v) { v.push_back(name + " start"); });
            co_await sleepFor(20ms);
            log->withLock([&](auto& v) { v.push_back(name + " middle"); });
            co_await sleepFor(1ms);
            log->withLock([&](auto& v) { v.push_back(name + " end"); });
        };
    };
    ASSERT_TRUE(queue->enqueue(job("a")));
    ASSERT_TRUE(queue->enqueue(job("b")));
    // Six lines and nothing pending means both jobs have ended.
    ASSERT_TRUE(waitUntil([&] { return log->get().size() == 6 && queue->pendingCount() == 0; }));
    EXPECT_EQ(log->get(),
              (std::vector<std::string>{"a start", "a middle", "a end", "b start", "b middle", "b end"}));
}

// Capacity 2. With the blocker already running, two quick jobs fill the backlog and the third is
// refused and counted in droppedCount. Opening the gate lets the queue drain.
TEST(SerialJobQueue, DropsAndCountsWhenFull) {
    auto queue = SerialJobQueue::make(GlobalExecutor::executor(), 2);
    auto gate = std::make_shared<Gate>();
    // The blocker is the only task to park, so it holds gate index 0.
    auto blocker = [gate]() -> Task<void> { co_await waitAtGate(gate); };
    auto quick = []() -> Task<void> { co_return; };
    ASSERT_TRUE(queue->enqueue(blocker));
    ASSERT_TRUE(waitUntil([&] { return gate->count() == 1; }));  // running, no longer waiting
    EXPECT_TRUE(queue->enqueue(quick));
    EXPECT_TRUE(queue->enqueue(quick));
    EXPECT_FALSE(queue->enqueue(quick));
    EXPECT_EQ(queue->droppedCount(), 1u);
    gate->open(0, 1);
    ASSERT_TRUE(waitUntil([&] { return queue->pendingCount() == 0; }));
}

// 8 threads × 1000 increments = 8000; a lost update under withLock would show as a smaller total.
TEST(CriticalSection, ConcurrentReadModifyWriteLosesNothing) {
    CriticalSection<int> counter(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) counter.withLock([](int& v) { ++v; });
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter.get(), 8000);
}
