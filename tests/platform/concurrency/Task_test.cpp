/*
 * Tests the coroutine task runtime. spawn starts a Task on an executor, either the global pool or
 * the main loop, and returns a TaskHandle for its result, cancellation and joining. Sleeps, the
 * manual clock and continuations suspend a task until time passes, a value is resumed or the task
 * is cancelled. Further tests pin down where work runs: a spawned task never starts inside spawn,
 * a resumed task never runs on the resumer's stack, onMain hops to the main thread and back, and
 * quick hand-offs wake few pool threads. Faults such as an exception or a second resume go to the
 * reporter set with setFaultReporter, which those tests clear at their end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/Continuation.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/concurrency/Sleep.hpp"
#include "platform/concurrency/Task.hpp"
#include "support/Wait.hpp"

using namespace concurrency;
using namespace std::chrono_literals;
using tvmtest::waitUntil;

namespace {

Executor globalPool() {
    return GlobalExecutor::executor();
}

// Sends `value` through a continuation that a test resumes later.
struct Slot {
    std::mutex mutex;
    std::vector<Continuation<int>> continuations;
    void add(Continuation<int> c) {
        std::lock_guard lock(mutex);
        continuations.push_back(std::move(c));
    }
    // Number of parked continuations, used to wait until a task has suspended.
    std::size_t size() {
        std::lock_guard lock(mutex);
        return continuations.size();
    }
};

// Parks the task on a continuation stored in `slot`; answers the resumed value or -1.
Task<int> parkIn(Slot& slot) {
    // slot is held by reference, so the caller keeps it alive until every task parked in it has
    // ended.
    auto park = [&slot](Continuation<int> c) { slot.add(std::move(c)); };
    auto v = co_await withContinuation<int>(std::move(park));
    // -1 when the wait ends with no value, as on cancellation or when the continuation is dropped.
    co_return v.value_or(-1);
}

}  // namespace

// Five waiters await one producer that sleeps first, so most of them suspend on it; each must get
// 42. A waiter spawned after the producer finished must get the same value.
TEST(Task, ValueIsDeliveredToEveryWaiterAndAtOnceWhenFinished) {
    auto producer = spawn(globalPool(), []() -> Task<int> {
        co_await sleepFor(5ms);
        co_return 42;
    });
    std::vector<TaskHandle<int>> waiters;
    for (int i = 0; i < 5; ++i) {
        // producer is captured by value; the copy still refers to the same task, since value() on
        // it yields 42.
        waiters.push_back(spawn(globalPool(), [producer]() -> Task<int> {
            auto v = co_await producer.value();
            co_return v.value_or(-1);
        }));
    }
    ASSERT_TRUE(waitUntil([&] {
        for (auto& w : waiters)
            if (!w.isFinished()) return false;
        return true;
    }));
    for (auto& w : waiters) EXPECT_EQ(w.result(), 42);

    // A finished task answers a late waiter at once.
    auto late = spawn(globalPool(), [producer]() -> Task<int> {
        auto v = co_await producer.value();
        co_return v.value_or(-1);
    });
    ASSERT_TRUE(waitUntil([&] { return late.isFinished(); }));
    EXPECT_EQ(late.result(), 42);
}

// The loop checks isCancelled every 1 ms. The second check after the loop shows the flag stays
// set, calling cancel twice is harmless, and the handle reports the same state as the task sees.
TEST(Task, CancelIsStickyIdempotentAndSeenInsideTheTask) {
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> started{false};
    auto handle = spawn(globalPool(), [&]() -> Task<void> {
        started = true;
        for (;;) {
            const bool cancelled = co_await isCancelled();
            if (cancelled) break;
            // A cancelled sleep ends at once, so the next turn sees the cancel without waiting out
            // the sleep.
            co_await sleepFor(1ms);
        }
        const bool stillCancelled = co_await isCancelled();
        sawCancel = stillCancelled;
    });
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));
    EXPECT_FALSE(handle.isCancelled());
    handle.cancel();
    handle.cancel();
    EXPECT_TRUE(handle.isCancelled());
    ASSERT_TRUE(waitUntil([&] { return handle.isFinished(); }));
    EXPECT_TRUE(sawCancel);
}

// The exception must not escape the pool thread. The handle finishes with no value and the
// reporter is called exactly once.
TEST(Task, ExceptionInsideATaskIsReportedNotThrown) {
    std::atomic<int> faults{0};
    setFaultReporter([&](std::string_view) { ++faults; });
    auto handle = spawn(globalPool(), []() -> Task<int> {
        throw std::runtime_error("boom");
        // Unreachable, but this co_return is what makes the lambda a coroutine.
        co_return 1;
    });
    ASSERT_TRUE(waitUntil([&] { return handle.isFinished(); }));
    EXPECT_FALSE(handle.result().has_value());
    EXPECT_EQ(faults.load(), 1);
    // Cleared because the reporter captures faults by reference, and faults goes out of scope when
    // this test ends.
    setFaultReporter({});
}

// A spawner may hold a lock or be part-way through a loop of spawns: the new task must not run inside the
// call on the spawner's thread. From a pool task and from the main loop alike, it starts only after the
// spawner's step has ended.
TEST(Task, ASpawnedTaskNeverStartsInsideTheSpawnCall) {
    // Runs once per executor. The spawner sets spawning, spawns three tasks and clears it within
    // one step, so a task that ran inside spawn would see spawning still true.
    for (const bool onMain : {false, true}) {
        SCOPED_TRACE(onMain ? "spawned on the main loop" : "spawned on the pool");
        std::atomic<bool> spawning{false};
        std::atomic<int> startedInsideTheCall{0};
        std::atomic<int> started{0};
        auto spawner = [&, onMain]() -> Task<void> {
            const Executor target = onMain ? MainLoop::shared().executor() : globalPool();
            spawning = true;
            for (int i = 0; i < 3; ++i) {
                spawn(target, [&]() -> Task<void> {
                    if (spawning.load()) ++startedInsideTheCall;
                    ++started;
                    co_return;
                });
            }
            spawning = false;
            co_return;
        };
        auto handle = spawn(onMain ? MainLoop::shared().executor() : globalPool(), spawner);
        // runUntil pumps the main loop on this thread, which main-loop tasks need; it ends once
        // the spawner and all three children have run.
        ASSERT_TRUE(MainLoop::shared().runUntil([&] { return handle.isFinished() && started == 3; }, 10s));
        EXPECT_EQ(startedInsideTheCall.load(), 0);
    }
}

// A 30 s sleep cancelled from another thread after 20 ms must end well within 2 s, and sleepFor
// answers false for a cancelled sleep, so outcome becomes 0.
TEST(Sleep, CancelledFromAnotherThreadEndsEarly) {
    std::atomic<int> outcome{-1};
    auto handle = spawn(globalPool(), [&]() -> Task<void> {
        const bool slept = co_await sleepFor(30s);
        outcome = slept ? 1 : 0;
    });
    const auto start = std::chrono::steady_clock::now();
    std::thread canceller([handle] {
        std::this_thread::sleep_for(20ms);
        handle.cancel();
    });
    ASSERT_TRUE(waitUntil([&] { return handle.isFinished(); }, 5s));
    canceller.join();
    EXPECT_EQ(outcome.load(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);

    // A sleep that is let run answers completed.
    auto completes = spawn(globalPool(), []() -> Task<bool> {
        const bool slept = co_await sleepFor(2ms);
        co_return slept;
    });
    ASSERT_TRUE(waitUntil([&] { return completes.isFinished(); }));
    EXPECT_EQ(completes.result(), true);

    // A task cancelled before it sleeps does not sleep at all.
    auto already = spawn(
        globalPool(),
        []() -> Task<bool> {
            const bool slept = co_await sleepFor(30s);
            co_return slept;
        },
        true);
    // The trailing true given to spawn makes the task start cancelled, so sleepFor returns false
    // without waiting.
    ASSERT_TRUE(waitUntil([&] { return already.isFinished(); }, 5s));
    EXPECT_EQ(already.result(), false);
}

// Time moves only through advance. 49 ms leaves the 50 ms sleeper waiting; one more ms reaches its
// deadline exactly, and it answers true. The 1 h sleeper can only end by cancel, which answers
// false.
TEST(ManualClock, SleepersResumeWhenTimeIsAdvancedOrTheyAreCancelled) {
    auto clock = std::make_shared<ManualClock>();
    auto shortSleep = spawn(globalPool(), [clock]() -> Task<bool> {
        const bool slept = co_await clock->sleep(50ms);
        co_return slept;
    });
    auto longSleep = spawn(globalPool(), [clock]() -> Task<bool> {
        const bool slept = co_await clock->sleep(1h);
        co_return slept;
    });
    // Both sleepers must be registered before time moves, or an advance could happen before a
    // sleep begins.
    ASSERT_TRUE(waitUntil([&] { return clock->sleeperCount() == 2; }));
    clock->advance(49ms);
    EXPECT_FALSE(shortSleep.isFinished());
    clock->advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return shortSleep.isFinished(); }));
    EXPECT_EQ(shortSleep.result(), true);
    longSleep.cancel();
    ASSERT_TRUE(waitUntil([&] { return longSleep.isFinished(); }));
    EXPECT_EQ(longSleep.result(), false);
}

TEST(Continuation, ResumesOnTheWaitersExecutorNotTheResumersStack) {
    Slot slot;
    std::atomic<std::thread::id> resumedOn{};
    auto handle = spawn(globalPool(), [&]() -> Task<int> {
        const int v = co_await parkIn(slot);
        resumedOn = std::this_thread::get_id();
        co_return v;
    });
    ASSERT_TRUE(waitUntil([&] { return slot.size() == 1; }));
    // The resumer holds a non-recursive lock while resuming: the waiter must not run under it, so it
    // takes that lock itself (run inline, it would deadlock) and runs on a pool thread.
    auto senderLock = std::make_shared<std::mutex>();
    auto waiterTookTheLock = std::make_shared<std::atomic<bool>>(false);
    // follower joins the parked task and then takes senderLock. It can only get the lock after
    // this thread's block below releases it.
    auto follower = spawn(globalPool(), [handle, senderLock, waiterTookTheLock]() -> Task<void> {
        co_await handle.join();
        std::lock_guard lock(*senderLock);
        *waiterTookTheLock = true;
    });
    {
        std::lock_guard lock(*senderLock);
        // The first resume of a continuation returns true.
        EXPECT_TRUE(slot.continuations[0].resume(7));
    }
    ASSERT_TRUE(waitUntil([&] { return handle.isFinished() && follower.isFinished(); }));
    EXPECT_EQ(handle.result(), 7);
    EXPECT_TRUE(waiterTookTheLock->load());
    // The waiter continued on a pool thread, not on this resuming thread.
    EXPECT_NE(resumedOn.load(), std::this_thread::get_id());
}

TEST(Continuation, APoolTaskResumingAnotherWakesNoOtherThread) {
    // Two tasks hand a value back and forth through continuations, as a task group's children and their
    // parent do. Each resume is a continuation of the resumer's work: it is queued behind that work on
    // the resumer's thread instead of waking an idle pool thread, so a long exchange wakes the pool about
    // once, not once a hand-off (an idle device pays for every wake-up).
    constexpr int kHandOffs = 200;
    // Lets two tasks pass an int to each other whichever of pass and receive comes first. A value
    // passed before its receiver parks is kept in early; a receiver that parks while a value is
    // waiting is resumed right away.
    struct Baton {
        std::mutex mutex;
        std::optional<Continuation<int>> waiting[2];
        std::optional<int> early[2];
        void pass(int to, int value) {
            std::unique_lock lock(mutex);
            if (!waiting[to]) {
                early[to] = value;
                return;
            }
            // The continuation is taken out under the lock but resumed after unlocking, so resume
            // never runs while the baton's mutex is held.
            auto taken = std::move(*waiting[to]);
            waiting[to].reset();
            lock.unlock();
            taken.resume(value);
        }
        Task<int> receive(int self) {
            auto park = [this, self](Continuation<int> c) {
                std::unique_lock lock(mutex);
                if (!early[self]) {
                    waiting[self] = std::move(c);
                    return;
                }
                const int value = *early[self];
                early[self].reset();
                lock.unlock();
                c.resume(value);
            };
            auto value = co_await withContinuation<int>(std::move(park));
            co_return value.value_or(-1);
        }
    };
    // Each player receives n and passes n+1 until it holds a value of at least kHandOffs or a
    // failed wait gives -1. Trace near the end: the player receiving 199 passes 200 and waits
    // again; the other receives 200, still passes 201 and stops; the first then receives 201,
    // passes 202 into early and stops. The larger result is therefore at least kHandOffs.
    auto player = [](std::shared_ptr<Baton> baton, int self) -> Task<int> {
        int value = 0;
        while (value >= 0 && value < kHandOffs) {
            value = co_await baton->receive(self);
            if (value >= 0) baton->pass(1 - self, value + 1);
        }
        co_return value;
    };
    auto isPool = [](int, const std::string& name) { return name == GlobalExecutor::threadName; };
    // A window can catch a wake-up that is not ours (the machine's load moves threads): the best of three.
    long fewest = -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto baton = std::make_shared<Baton>();
        auto first = spawn(globalPool(), player(baton, 0));
        auto second = spawn(globalPool(), player(baton, 1));
        // Both players must be parked before the first pass, so the measured window covers only
        // hand-offs.
        ASSERT_TRUE(waitUntil([&] {
            std::lock_guard lock(baton->mutex);
            return baton->waiting[0] && baton->waiting[1];
        }));
        const auto before = tvmtest::threadWakeUps();
        ASSERT_TRUE(before);
        // Starts the exchange by giving 0 to player 0.
        baton->pass(0, 0);
        ASSERT_TRUE(waitUntil([&] { return first.isFinished() && second.isFinished(); }, 10s));
        const auto after = tvmtest::threadWakeUps();
        ASSERT_TRUE(after);
        EXPECT_GE(std::max(first.result().value_or(0), second.result().value_or(0)), kHandOffs);
        const long woken = tvmtest::wakeUpsBetween(*before, *after, isPool);
        if (fewest < 0 || woken < fewest) fewest = woken;
    }
    EXPECT_LT(fewest, kHandOffs / 10) << "pool wake-ups for " << kHandOffs << " hand-offs";
}

// The first resume delivers 1 and returns true. The second returns false and is reported once as a
// fault, and the result stays 1.
TEST(Continuation, SecondResumeIsReportedAndIgnored) {
    std::atomic<int> faults{0};
    setFaultReporter([&](std::string_view) { ++faults; });
    Slot slot;
    auto handle = spawn(globalPool(), [&]() -> Task<int> {
        auto v = co_await parkIn(slot);
        co_return v;
    });
    ASSERT_TRUE(waitUntil([&] { return slot.size() == 1; }));
    EXPECT_TRUE(slot.continuations[0].resume(1));
    EXPECT_FALSE(slot.continuations[0].resume(2));
    ASSERT_TRUE(waitUntil([&] { return handle.isFinished(); }));
    EXPECT_EQ(handle.result(), 1);
    EXPECT_EQ(faults.load(), 1);
    setFaultReporter({});
}

TEST(Continuation, CancellationHandlerRunsOnTheCancellingThreadAndMayResolve) {
    Slot slot;
    std::atomic<std::thread::id> handlerThread{};
    auto resolvedByHandler = spawn(globalPool(), [&]() -> Task<int> {
        // Shared between park and onCancel so the handler can resume the very continuation the
        // wait is parked on.
        std::shared_ptr<std::optional<Continuation<int>>> own =
            std::make_shared<std::optional<Continuation<int>>>();
        auto park = [&, own](Continuation<int> c) {
            *own = c;
            slot.add(c);
        };
        auto onCancel = [&, own] {
            handlerThread = std::this_thread::get_id();
            (*own)->resume(99);
        };
        auto v = co_await withContinuation<int>(std::move(park), std::move(onCancel));
        co_return v.value_or(-1);
    });
    // Once the wait is set up (its handler registered), cancelling runs the handler on this thread.
    ASSERT_TRUE(waitUntil([&] { return resolvedByHandler.context()->cancellationHandlerCount() == 1; }));
    resolvedByHandler.cancel();
    // Checked right after cancel returns, which shows the handler ran inside cancel on this
    // thread.
    EXPECT_EQ(handlerThread.load(), std::this_thread::get_id());
    ASSERT_TRUE(waitUntil([&] { return resolvedByHandler.isFinished(); }));
    // The handler's resume wins, so the wait ends with 99 rather than empty.
    EXPECT_EQ(resolvedByHandler.result(), 99);

    // Without a handler the wait ends with no value; a resume after that is no fault.
    std::atomic<int> faults{0};
    setFaultReporter([&](std::string_view) { ++faults; });
    auto plain = spawn(globalPool(), [&]() -> Task<int> {
        auto v = co_await parkIn(slot);
        co_return v;
    });
    ASSERT_TRUE(waitUntil([&] { return slot.size() == 2; }));
    plain.cancel();
    ASSERT_TRUE(waitUntil([&] { return plain.isFinished(); }));
    EXPECT_EQ(plain.result(), -1);
    // Resuming after a cancellation has ended the wait returns false but, unlike a second resume,
    // raises no fault.
    EXPECT_FALSE(slot.continuations[1].resume(5));
    EXPECT_EQ(faults.load(), 0);
    setFaultReporter({});
}

// park drops its continuation without resuming it; that ends the wait with no value, so the result
// is -1 and the task does not stay suspended.
TEST(Continuation, DroppedWithoutResumeEndsTheWait) {
    auto handle = spawn(globalPool(), []() -> Task<int> {
        auto dropIt = [](Continuation<int>) {};
        auto v = co_await withContinuation<int>(std::move(dropIt));
        co_return v.value_or(-1);
    });
    ASSERT_TRUE(waitUntil([&] { return handle.isFinished(); }));
    EXPECT_EQ(handle.result(), -1);
}

// Parked tasks hold no threads. With 10 and with 10,000 tasks suspended, the count of pool-named
// threads equals the pool size, and cancelling all of them completes within 10 s.
TEST(Continuation, TenThousandWaitingTasksUseOnlyThePoolThreads) {
    const int poolThreads = static_cast<int>(GlobalExecutor::threadCount());
    // Pool threads name themselves as they start; count only once all of them have.
    ASSERT_TRUE(
        waitUntil([&] { return tvmtest::countThreadsNamed(GlobalExecutor::threadName) == poolThreads; }));
    auto countWith = [&](int tasks) {
        Slot slot;
        std::vector<TaskHandle<int>> handles;
        handles.reserve(tasks);
        for (int i = 0; i < tasks; ++i) {
            handles.push_back(spawn(globalPool(), [&slot]() -> Task<int> {
                auto v = co_await parkIn(slot);
                co_return v;
            }));
        }
        EXPECT_TRUE(waitUntil([&] { return slot.size() == static_cast<std::size_t>(tasks); }, 30s));
        const int threads = tvmtest::countThreadsNamed(GlobalExecutor::threadName);
        const auto start = std::chrono::steady_clock::now();
        for (auto& h : handles) h.cancel();
        // Awaits each handle in turn; a join returning false ends the joiner early with false.
        auto joiner = spawn(globalPool(), [handles]() -> Task<bool> {
            for (auto& h : handles) {
                const bool joined = co_await h.join();
                if (!joined) co_return false;
            }
            co_return true;
        });
        EXPECT_TRUE(waitUntil([&] { return joiner.isFinished(); }, 30s));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        // Every cancelled wait ends empty, so each task returns -1.
        for (auto& h : handles) EXPECT_EQ(h.result(), -1);
        return threads;
    };
    EXPECT_EQ(countWith(10), poolThreads);
    EXPECT_EQ(countWith(10'000), poolThreads);
}

// The lambda runs on the main thread during the hop, and the task continues off it afterwards.
// runUntil pumps the main loop on this thread, which is where the hop runs.
TEST(MainActor, HopFromAPoolTaskRunsOnMainAndComesBack) {
    auto handle = spawn(globalPool(), []() -> Task<std::pair<bool, bool>> {
        auto whereAmI = [] { return MainLoop::isMainThread(); };
        const bool hopRanOnMain = co_await onMain(whereAmI);
        co_return std::pair{hopRanOnMain, MainLoop::isMainThread()};
    });
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return handle.isFinished(); }, 10s));
    ASSERT_TRUE(handle.result().has_value());
    EXPECT_TRUE(handle.result()->first);
    EXPECT_FALSE(handle.result()->second);
}

TEST(MainActor, HopIsNotDisturbedByCancellationAndRunsInlineOnMain) {
    std::atomic<bool> inHop{false};
    auto handle = spawn(globalPool(), [&]() -> Task<int> {
        auto body = [&] {
            inHop = true;
            return 5;
        };
        const int value = co_await onMain(body);
        co_return value;
    });
    // The task may be cancelled before or during its hop; the body still runs and its 5 comes
    // back.
    handle.cancel();
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return handle.isFinished(); }, 10s));
    EXPECT_TRUE(inHop);
    EXPECT_EQ(handle.result(), 5);

    // On the main thread the body runs before the task first suspends.
    bool ranInline = false;
    auto mainTask = spawn(MainLoop::shared().executor(), [&]() -> Task<void> {
        auto body = [&] { ranInline = MainLoop::isMainThread(); };
        co_await onMain(body);
    });
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return mainTask.isFinished(); }, 10s));
    EXPECT_TRUE(ranInline);
}

TEST(Continuation, TheCancellationHandlerAlwaysSeesWhatTheBodySetUp) {
    // The task is cancelled while `body` runs (as a cancel from another thread may land at any moment):
    // the handler must still run after `body`, never half-way through it.
    auto task = spawn(globalPool(), []() -> Task<bool> {
        // The task's own context, so body can cancel the very task that is waiting.
        auto context = co_await currentContext();
        auto setUp = std::make_shared<bool>(false);
        auto sawSetUp = std::make_shared<bool>(false);
        auto body = [context, setUp](Continuation<int>) {
            context->cancel();
            *setUp = true;
        };
        auto onCancel = [setUp, sawSetUp] { *sawSetUp = *setUp; };
        auto value = co_await withContinuation<int>(std::move(body), std::move(onCancel));
        // True only if the wait ended empty because the cancel won and the handler found setUp
        // already true.
        co_return !value.has_value() && *sawSetUp;
    });
    ASSERT_TRUE(waitUntil([&] { return task.isFinished(); }));
    EXPECT_EQ(task.result(), true);
}
