/*
 * Tests the publish/subscribe primitives. It checks which subscribers a PassthroughSubject reaches
 * as subscriptions come and go, including from inside a delivery and from other threads, and how
 * operators chain and merge. It also covers what a CurrentValueSubject gives a new subscriber and
 * how firstValue turns a publisher into an awaitable Task result. Each sink returns an
 * AnyCancellable; cancelling it, destroying it or assigning over it removes the subscriber, and
 * the tests check this through subscriberCount. Handlers may run on whichever thread sends, so
 * recorded values sit behind Recorder's mutex or in atomics. The firstValue tests spawn on the
 * global pool and poll with waitUntil, since the waiter resumes on a pool thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/combine/CurrentValueSubject.hpp"
#include "platform/combine/FirstValue.hpp"
#include "platform/combine/PassthroughSubject.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Task.hpp"
#include "support/Wait.hpp"

using namespace combine;
using namespace concurrency;
using namespace std::chrono_literals;
using tvmtest::waitUntil;

namespace {

// Collects delivered values under a mutex because sends in some tests come from threads other than
// the one reading the result; snapshot copies the vector under the same lock so the comparison
// sees a stable list.
struct Recorder {
    std::mutex mutex;
    std::vector<int> values;
    void operator()(int v) {
        std::lock_guard lock(mutex);
        values.push_back(v);
    }
    std::vector<int> snapshot() {
        std::lock_guard lock(mutex);
        return values;
    }
};

// Awaits the first value above threshold. The handle's result wraps firstValue's own optional, and
// the inner one is empty when the wait ends without a value, as after cancellation (see
// CancellingTheWaiterUnsubscribes).
Task<std::optional<int>> firstAbove(AnyPublisher<int> publisher, int threshold) {
    auto above = [threshold](int v) { return v > threshold; };
    auto value = co_await firstValue(std::move(publisher), above);
    co_return value;
}

}  // namespace

// Trace: 1 is lost with no subscriber; 2 and 3 reach the first handler; 4 reaches only the
// replacing handler, recorded as 40; 5 comes after the handle left its scope. That gives {2, 3,
// 40} and zero subscribers.
TEST(PassthroughSubject, DeliversToCurrentSubscribersOnlyAndStopsOnCancel) {
    PassthroughSubject<int> subject;
    auto recorder = std::make_shared<Recorder>();
    subject.send(1);  // nobody listens: lost
    {
        AnyCancellable subscription = subject.sink([recorder](int v) { (*recorder)(v); });
        EXPECT_EQ(subject.subscriberCount(), 1u);
        subject.send(2);
        subject.send(3);
        // Replacing the handle cancels the old subscription.
        subscription = subject.sink([recorder](int v) { (*recorder)(v * 10); });
        subject.send(4);
    }
    subject.send(5);
    EXPECT_EQ(recorder->snapshot(), (std::vector<int>{2, 3, 40}));
    EXPECT_EQ(subject.subscriberCount(), 0u);
}

// The handler captures a copy of the subject, and the late sink it adds is still reached by the
// original's sends. Trace: send 1 records 1 and attaches late; send 2 records 2, cancels self,
// then late records 102; send 3 reaches only late, as 103.
TEST(PassthroughSubject, SubscribeAndCancelDuringDeliveryAreSafe) {
    PassthroughSubject<int> subject;
    auto recorder = std::make_shared<Recorder>();
    auto late = std::make_shared<AnyCancellable>();
    auto self = std::make_shared<AnyCancellable>();
    *self = subject.sink([subject, recorder, late, self](int v) {
        (*recorder)(v);
        if (v == 1) *late = subject.sink([recorder](int w) { (*recorder)(100 + w); });
        if (v == 2) self->cancel();
    });
    subject.send(1);  // the subscriber attached now does not see this value
    subject.send(2);
    subject.send(3);
    EXPECT_EQ(recorder->snapshot(), (std::vector<int>{1, 2, 102, 103}));
    // late lives in a shared_ptr rather than a scope, so this explicit cancel is what detaches it.
    late->cancel();
}

// Trace for send 1: first records 11, cancels third and adds fourth; second records 21; third is
// skipped; fourth waits for the next send. Send 2 gives first 12, second 22 and fourth 42. That
// leaves first, second and fourth subscribed (3); cancelling fourth and first leaves 1.
TEST(PassthroughSubject, ASubscriberCancelledEarlierInASendIsNotCalledByIt) {
    PassthroughSubject<int> subject;
    auto recorder = std::make_shared<Recorder>();
    auto third = std::make_shared<AnyCancellable>();
    auto fourth = std::make_shared<AnyCancellable>();
    AnyCancellable first = subject.sink([subject, recorder, third, fourth](int v) {
        (*recorder)(10 + v);
        if (v == 1) {
            third->cancel();  // later in this same send
            *fourth = subject.sink([recorder](int w) { (*recorder)(40 + w); });
        }
    });
    AnyCancellable second = subject.sink([recorder](int v) { (*recorder)(20 + v); });
    *third = subject.sink([recorder](int v) { (*recorder)(30 + v); });
    subject.send(1);
    subject.send(2);
    // In the order they subscribed; the cancelled one is not called, the one added during the send is
    // called from the next one on.
    EXPECT_EQ(recorder->snapshot(), (std::vector<int>{11, 21, 12, 22, 42}));
    EXPECT_EQ(subject.subscriberCount(), 3u);
    fourth->cancel();
    first.cancel();
    EXPECT_EQ(subject.subscriberCount(), 1u);

    AnyCancellable outlived;
    {
        // Destroyed at the end of this block while outlived still holds its subscription.
        PassthroughSubject<int> gone;
        outlived = gone.sink([recorder](int v) { (*recorder)(v); });
    }
    outlived.cancel();  // the subject is gone: nothing left to do
}

// Four senders each send 0..1999 while two threads keep subscribing and cancelling. steady must
// see exactly 4 × 2000 = 8000 values, so no send may skip or repeat a subscriber while the list
// changes under it.
TEST(PassthroughSubject, SendsFromManyThreadsWhileOthersSubscribeAndCancel) {
    PassthroughSubject<int> subject;
    auto received = std::make_shared<std::atomic<int>>(0);
    AnyCancellable steady = subject.sink([received](int) { ++*received; });
    constexpr int kSenders = 4;
    constexpr int kValues = 2000;
    std::atomic<bool> sending{true};
    std::vector<std::thread> churners;
    for (int c = 0; c < 2; ++c) {
        churners.emplace_back([&subject, &sending] {
            while (sending.load()) {
                AnyCancellable passing = subject.sink([](int) {});
                // other is cancelled by its destructor at the end of each turn, passing by an
                // explicit cancel, so both ways of leaving race with the sends.
                AnyCancellable other = subject.sink([](int) {});
                passing.cancel();
            }
        });
    }
    std::vector<std::thread> senders;
    for (int t = 0; t < kSenders; ++t) {
        senders.emplace_back([&subject] {
            for (int v = 0; v < kValues; ++v) subject.send(v);
        });
    }
    for (auto& sender : senders) sender.join();
    // Cleared only after every sender has joined, so churning covers the whole sending period.
    sending = false;
    for (auto& churner : churners) churner.join();
    // The subscriber that stayed saw every value once; the others are gone with their handles.
    EXPECT_EQ(received->load(), kSenders * kValues);
    EXPECT_EQ(subject.subscriberCount(), 1u);
    steady.cancel();
    EXPECT_EQ(subject.subscriberCount(), 0u);
}

// Trace: 1 fails the filter, 2 maps to "2"; 3 becomes "s3", 30 is dropped because compactMap's
// nullopt discards it; 4 gives "4". Merge keeps arrival order across both sources, and one cancel
// on the merged subscription must detach from both subjects.
TEST(Operators, MapFilterCompactMapAndMerge) {
    PassthroughSubject<int> numbers;
    PassthroughSubject<int> others;
    auto texts = std::make_shared<std::vector<std::string>>();
    auto evens = numbers.eraseToAnyPublisher().filter([](int v) { return v % 2 == 0; }).map([](int v) {
        return std::to_string(v);
    });
    auto small = others.eraseToAnyPublisher().compactMap(
        [](int v) { return v < 10 ? std::optional<std::string>("s" + std::to_string(v)) : std::nullopt; });
    AnyCancellable subscription =
        evens.merge(small).sink([texts](const std::string& t) { texts->push_back(t); });
    numbers.send(1);
    numbers.send(2);
    others.send(3);
    others.send(30);
    numbers.send(4);
    EXPECT_EQ(*texts, (std::vector<std::string>{"2", "s3", "4"}));
    subscription.cancel();
    EXPECT_EQ(numbers.subscriberCount(), 0u);
    EXPECT_EQ(others.subscriberCount(), 0u);
}

// send(8) replaces the initial 7 before anyone subscribes, so the sink first receives 8, then 9,
// and value() follows the latest send.
TEST(CurrentValueSubject, NewSubscriberGetsTheCurrentValueFirst) {
    CurrentValueSubject<int> subject(7);
    auto recorder = std::make_shared<Recorder>();
    subject.send(8);
    AnyCancellable subscription = subject.sink([recorder](int v) { (*recorder)(v); });
    subject.send(9);
    EXPECT_EQ(recorder->snapshot(), (std::vector<int>{8, 9}));
    EXPECT_EQ(subject.value(), 9);
}

// The waiter ignores 1 and takes 6. Results and unsubscription are checked with waitUntil because
// the waiter finishes on a pool thread, not inside send while senderLock is held.
TEST(FirstValue, ResumesOffTheSendersStackWhileTheSenderHoldsItsLock) {
    PassthroughSubject<int> subject;
    auto waiter = spawn(GlobalExecutor::executor(), firstAbove(subject.eraseToAnyPublisher(), 5));
    // Sending before the task has subscribed would lose values, since a PassthroughSubject keeps
    // none.
    ASSERT_TRUE(waitUntil([&] { return subject.subscriberCount() == 1; }));

    // The sender holds a non-recursive lock while it sends, as the event stream does.
    std::mutex senderLock;
    std::thread sender([&] {
        for (int v : {1, 6, 7, 8}) {
            std::lock_guard lock(senderLock);
            subject.send(v);
        }
    });
    sender.join();
    ASSERT_TRUE(waitUntil([&] { return waiter.isFinished(); }));
    EXPECT_EQ(waiter.result(), std::optional<std::optional<int>>(6));
    ASSERT_TRUE(waitUntil([&] { return subject.subscriberCount() == 0; }));
}

// Cancelling the task must end the await with an empty inner optional and remove the subscription,
// so the later send reaches no one.
TEST(FirstValue, CancellingTheWaiterUnsubscribes) {
    PassthroughSubject<int> subject;
    auto waiter = spawn(GlobalExecutor::executor(), firstAbove(subject.eraseToAnyPublisher(), 5));
    ASSERT_TRUE(waitUntil([&] { return subject.subscriberCount() == 1; }));
    waiter.cancel();
    ASSERT_TRUE(waitUntil([&] { return waiter.isFinished(); }));
    EXPECT_EQ(waiter.result(), std::optional<std::optional<int>>(std::optional<int>()));
    ASSERT_TRUE(waitUntil([&] { return subject.subscriberCount() == 0; }));
    subject.send(9);  // nobody left to resume
}

// Waiter i waits for a value above i, for i in 0..199. Sender t sends t, t+4, t+8 and so on up to
// 400, so together the senders send every integer 0..400. Each waiter therefore has a qualifying
// value, whichever sender's value wins the race.
TEST(FirstValue, ManyWaitersAndSendersConcurrently) {
    PassthroughSubject<int> subject;
    std::vector<TaskHandle<std::optional<int>>> waiters;
    for (int i = 0; i < 200; ++i)
        waiters.push_back(spawn(GlobalExecutor::executor(), firstAbove(subject.eraseToAnyPublisher(), i)));
    ASSERT_TRUE(waitUntil([&] { return subject.subscriberCount() == 200; }));
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t) {
        senders.emplace_back([&subject, t] {
            for (int v = t; v <= 400; v += 4) subject.send(v);
        });
    }
    for (auto& s : senders) s.join();
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(waitUntil([&] { return waiters[i].isFinished(); }));
        auto result = waiters[i].result();
        ASSERT_TRUE(result && *result);
        EXPECT_GT(**result, i);
    }
    ASSERT_TRUE(waitUntil([&] { return subject.subscriberCount() == 0; }));
}

// Repeated 200 times to catch a race. The first delivery, made on the subscribing thread, sleeps
// while the other thread sends 1..20. The last value stored must equal the subject's final value,
// so a delayed first delivery must not end up stored after a newer value.
TEST(CurrentValueSubject, ASlowNewSubscriberNeverEndsOnAnOlderValue) {
    for (int round = 0; round < 200; ++round) {
        CurrentValueSubject<int> subject(0);
        auto last = std::make_shared<std::atomic<int>>(-1);
        std::atomic<bool> subscribed{false};
        std::thread sender([&] {
            while (!subscribed.load()) std::this_thread::yield();
            for (int v = 1; v <= 20; ++v) subject.send(v);
        });
        const auto subscriber = std::this_thread::get_id();
        AnyCancellable subscription = subject.sink([last, subscriber, &subscribed](int v) {
            if (std::this_thread::get_id() == subscriber) {
                // The first delivery is slow, so sends from the other thread overtake it.
                subscribed = true;
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            last->store(v);
        });
        // Also set here in case the first delivery did not run on this thread, so the sender never
        // spins forever.
        subscribed = true;
        sender.join();
        ASSERT_EQ(last->load(), subject.value()) << "round " << round;
    }
}
