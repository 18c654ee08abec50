#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include "platform/concurrency/Continuation.hpp"
#include "platform/concurrency/Task.hpp"

namespace concurrency {

/// The source of every delay, so tests advance time instead of sleeping. The SDK's clock, which also
/// tells the date, is one.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::steady_clock::time_point now() const = 0;
    /// As `sleepFor`: true when the time passed, false when the task was cancelled.
    virtual Task<bool> sleep(std::chrono::nanoseconds duration) = 0;
};

/// A clock that moves only when a test advances it; sleepers whose time has come resume then.
class ManualClock final : public Clock {
public:
    std::chrono::steady_clock::time_point now() const override;
    Task<bool> sleep(std::chrono::nanoseconds duration) override;

    void advance(std::chrono::nanoseconds duration);
    /// Number of tasks sleeping now.
    std::size_t sleeperCount() const;

private:
    mutable std::mutex mutex_;
    std::chrono::steady_clock::time_point now_{};
    std::multimap<std::chrono::steady_clock::time_point, Continuation<bool>> sleepers_;
};

}  // namespace concurrency
