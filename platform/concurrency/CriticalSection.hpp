#pragma once

#include <mutex>
#include <utility>

namespace concurrency {

/// One value behind one non-recursive lock: every read and write takes the lock. Never hold it across
/// a suspension, and never call back into the same section from inside `withLock`.
template <typename T>
class CriticalSection {
public:
    CriticalSection() = default;
    explicit CriticalSection(T value) : value_(std::move(value)) {}
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    /// A copy of the value.
    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

    /// Read-modify-write under the lock; answers what `function` answers.
    template <typename Function>
    decltype(auto) withLock(Function&& function) {
        std::lock_guard lock(mutex_);
        return std::forward<Function>(function)(value_);
    }

    template <typename Function>
    decltype(auto) withLock(Function&& function) const {
        std::lock_guard lock(mutex_);
        return std::forward<Function>(function)(value_);
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace concurrency
