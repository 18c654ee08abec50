#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "PrivateSide/Common/Time/Clock.hpp"
#include "platform/concurrency/Clock.hpp"

namespace tvmtest {

/// A clock a test moves: a date it sets and steady time whose sleepers resume when it advances; an
/// advance moves both.
class FakeClock final : public tvm::Clock {
public:
    explicit FakeClock(foundation::Date date = foundation::Date()) : date_(date) {}

    foundation::Date date() const override {
        std::lock_guard lock(mutex_);
        return date_;
    }
    std::chrono::steady_clock::time_point now() const override { return steady_.now(); }
    concurrency::Task<bool> sleep(std::chrono::nanoseconds duration) override {
        return steady_.sleep(duration);
    }

    void setDate(foundation::Date date) {
        std::lock_guard lock(mutex_);
        date_ = date;
    }
    void advance(std::chrono::nanoseconds duration) {
        {
            std::lock_guard lock(mutex_);
            date_ = date_.addingTimeInterval(std::chrono::duration<double>(duration).count());
        }
        steady_.advance(duration);
    }
    std::size_t sleeperCount() const { return steady_.sleeperCount(); }

private:
    mutable std::mutex mutex_;
    foundation::Date date_;
    concurrency::ManualClock steady_;
};

/// A clock whose date is what `read` answers at each reading (a variable of the test); it never sleeps past
/// what the test advances, as a `FakeClock`.
class ReadingClock final : public tvm::Clock {
public:
    explicit ReadingClock(std::function<foundation::Date()> read) : read_(std::move(read)) {}

    foundation::Date date() const override { return read_(); }
    std::chrono::steady_clock::time_point now() const override { return steady_.now(); }
    concurrency::Task<bool> sleep(std::chrono::nanoseconds duration) override {
        return steady_.sleep(duration);
    }

private:
    std::function<foundation::Date()> read_;
    concurrency::ManualClock steady_;
};

inline std::shared_ptr<ReadingClock> readingClock(std::function<foundation::Date()> read) {
    return std::make_shared<ReadingClock>(std::move(read));
}

}  // namespace tvmtest
