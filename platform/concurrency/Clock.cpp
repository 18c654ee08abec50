/*
 * ManualClock keeps a virtual time and a multimap of sleeping tasks' continuations ordered by
 * deadline. `sleep` stores a continuation under the mutex, and `advance` moves time forward and
 * wakes every sleeper that is due. A sleeper whose task was cancelled stays in the map as an
 * already-resumed entry. `sleep` prunes such entries, and `sleeperCount` skips them.
 */
#include "platform/concurrency/Clock.hpp"

#include <vector>

namespace concurrency {

std::chrono::steady_clock::time_point ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

// A task that is already cancelled answers false without waiting, and a zero or negative duration
// answers true at once.
Task<bool> ManualClock::sleep(std::chrono::nanoseconds duration) {
    const bool cancelled = co_await isCancelled();
    if (cancelled) co_return false;
    if (duration <= std::chrono::nanoseconds::zero()) co_return true;
    auto enqueue = [this, duration](Continuation<bool> continuation) {
        std::lock_guard lock(mutex_);
        std::erase_if(sleepers_, [](const auto& entry) { return entry.second.isResumed(); });  // cancelled
        // Saturated: a delay of "forever" must not wrap around into the past.
        const auto room = std::chrono::steady_clock::time_point::max() - now_;
        const auto deadline =
            duration >= room ? std::chrono::steady_clock::time_point::max() : now_ + duration;
        sleepers_.emplace(deadline, std::move(continuation));
    };
    auto woken = co_await withContinuation<bool>(std::move(enqueue));
    // There is no value when the wait ended by cancellation or the continuation was dropped, and
    // either answers false.
    co_return woken.value_or(false);
}

void ManualClock::advance(std::chrono::nanoseconds duration) {
    std::vector<Continuation<bool>> due;
    {
        std::lock_guard lock(mutex_);
        now_ += duration;
        // `upper_bound` includes deadlines equal to the new time: a sleeper at now+10ms wakes on
        // advance(10ms).
        auto end = sleepers_.upper_bound(now_);
        for (auto it = sleepers_.begin(); it != end; ++it) due.push_back(it->second);
        sleepers_.erase(sleepers_.begin(), end);
    }
    // Resumed after the lock is released. `tryResume` leaves an entry alone if cancellation
    // already ended its wait.
    for (auto& continuation : due) continuation.tryResume(true);
}

std::size_t ManualClock::sleeperCount() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [deadline, continuation] : sleepers_) {
        if (!continuation.isResumed()) ++count;
    }
    return count;
}

}  // namespace concurrency
