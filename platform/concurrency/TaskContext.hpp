#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace concurrency {

/// The cancellation side of one task. Cancellation is cooperative and sticky: once cancelled, a task
/// reads `isCancelled()` as true for the rest of its life, and every cancellation-aware wait it starts
/// afterwards ends at once.
class TaskContext {
public:
    using HandlerId = std::uint64_t;

    TaskContext() = default;
    TaskContext(const TaskContext&) = delete;
    TaskContext& operator=(const TaskContext&) = delete;
    virtual ~TaskContext() = default;

    bool isCancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }

    /// Idempotent and callable from any thread. Runs the registered handlers once, on the calling
    /// thread, outside any lock.
    void cancel() noexcept;

    /// Registers `handler` to run when the task is cancelled. When it already is, the handler runs
    /// now, on this thread, and the answer is 0 (nothing to remove).
    HandlerId addCancellationHandler(std::function<void()> handler);
    void removeCancellationHandler(HandlerId id) noexcept;

    /// Handlers registered now (the waits that cancelling would end).
    std::size_t cancellationHandlerCount() const;

private:
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;
    HandlerId nextId_ = 1;
    std::vector<std::pair<HandlerId, std::function<void()>>> handlers_;
};

/// Where the runtime reports faults it must not throw (an exception escaping a task, a second resume
/// of a continuation). Standard error by default; the logging layer installs its own sink.
using FaultReporter = std::function<void(std::string_view)>;
void setFaultReporter(FaultReporter reporter);
void reportFault(std::string_view message) noexcept;

}  // namespace concurrency
