#pragma once

#include <chrono>
#include <concepts>
#include <memory>
#include <utility>

#include "platform/concurrency/Clock.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/TimeZone.hpp"

namespace tvm {

/// The one source of time: the wall date that stamps, compares and reports, a zone's offset at that
/// date, and the steady time and pauses of delays. It is a `concurrency::Clock`, so what only waits takes
/// it as one.
class Clock : public concurrency::Clock {
public:
    virtual foundation::Date date() const = 0;

    /// The zone's offset from GMT at `date()`, daylight saving included.
    int secondsFromGMT(const foundation::TimeZone& zone) const { return zone.secondsFromGMT(date()); }
};

/// The device's clock: the platform's date source, steady time and the task's own timers. The only place
/// the SDK reads the system time; created on first use and never destroyed.
class SystemClock final : public Clock {
public:
    static std::shared_ptr<SystemClock> shared();

    foundation::Date date() const override;
    std::chrono::steady_clock::time_point now() const override;
    concurrency::Task<bool> sleep(std::chrono::nanoseconds duration) override;
};

/// The wall reading of a clock, held by what only stamps or compares dates. Empty only until its holder
/// is given one; holders check it where they are made.
class WallClock {
public:
    WallClock() = default;
    // Implicit: a clock is handed wherever its dates are read.
    template <std::derived_from<Clock> C>
    WallClock(std::shared_ptr<C> clock) : clock_(std::move(clock)) {}  // NOLINT

    foundation::Date operator()() const { return clock_->date(); }
    explicit operator bool() const { return clock_ != nullptr; }

private:
    std::shared_ptr<const Clock> clock_;
};

}  // namespace tvm
