#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Task.hpp"

namespace concurrency {

/// Async jobs run one after another, each to its end, in the order they were queued. A strand does not
/// give this (it interleaves coroutines at every suspension); here one consumer task awaits each job
/// before it starts the next.
class SerialJobQueue : public std::enable_shared_from_this<SerialJobQueue> {
public:
    using Job = std::function<Task<void>()>;

    /// Jobs run on `executor`; without one, on the global executor, which is reached (and so made) only
    /// when the first job comes.
    static std::shared_ptr<SerialJobQueue> make(std::optional<Executor> executor = std::nullopt,
                                                std::size_t capacity = 256);

    /// Queues `job`; answers false, counting the drop, when `capacity` jobs are already waiting.
    bool enqueue(Job job);

    std::size_t droppedCount() const noexcept { return dropped_.load(); }
    /// Jobs waiting or running.
    std::size_t pendingCount() const;

private:
    SerialJobQueue(std::optional<Executor> executor, std::size_t capacity);
    static Task<void> consume(std::shared_ptr<SerialJobQueue> self);

    const std::optional<Executor> executor_;
    std::size_t capacity_;
    mutable std::mutex mutex_;
    std::deque<Job> jobs_;
    bool consuming_ = false;
    bool running_ = false;
    std::atomic<std::size_t> dropped_{0};
};

}  // namespace concurrency
