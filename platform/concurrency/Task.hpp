#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/defer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/concurrency/Executor.hpp"
#include "platform/concurrency/TaskContext.hpp"
#include "platform/concurrency/TaskExecutor.hpp"

namespace concurrency {

/// An asynchronous operation: a lazily started coroutine.
template <typename T = void>
using Task = asio::awaitable<T>;

/// The context of the task the calling coroutine belongs to, or null outside a spawned task.
inline Task<std::shared_ptr<TaskContext>> currentContext() {
    auto executor = co_await asio::this_coro::executor;
    if (const auto* task = executor.template target<TaskExecutor>()) co_return task->context();
    co_return nullptr;
}

/// Whether the current task has been cancelled.
inline Task<bool> isCancelled() {
    auto context = co_await currentContext();
    co_return context && context->isCancelled();
}

namespace detail {

/// `void` results travel as this, so one code path serves every task.
struct Unit {};
template <typename T>
using Stored = std::conditional_t<std::is_void_v<T>, Unit, T>;

template <typename T>
class TaskState final : public TaskContext {
public:
    void finish(std::optional<Stored<T>> value) {
        std::vector<std::pair<std::uint64_t, std::function<void()>>> waiters;
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
            value_ = std::move(value);
            waiters.swap(waiters_);
        }
        for (auto& [id, waiter] : waiters) waiter();
    }

    bool isFinished() const {
        std::lock_guard lock(mutex_);
        return finished_;
    }

    std::optional<Stored<T>> result() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

    /// Runs `waiter` once the task has finished: now, when it already has (the answer is then 0).
    /// The answer identifies the registration for `removeWaiter`.
    std::uint64_t onFinish(std::function<void()> waiter) {
        {
            std::lock_guard lock(mutex_);
            if (!finished_) {
                const std::uint64_t id = nextWaiterId_++;
                waiters_.emplace_back(id, std::move(waiter));
                return id;
            }
        }
        waiter();
        return 0;
    }

    /// Forgets a waiter that no longer waits (its task was cancelled), so repeated cancelled joins on a
    /// long-lived task do not pile up.
    void removeWaiter(std::uint64_t id) {
        if (id == 0) return;
        std::lock_guard lock(mutex_);
        std::erase_if(waiters_, [id](const auto& entry) { return entry.first == id; });
    }

private:
    mutable std::mutex mutex_;
    bool finished_ = false;
    std::optional<Stored<T>> value_;
    std::uint64_t nextWaiterId_ = 1;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> waiters_;
};

}  // namespace detail

template <typename T>
class TaskHandle;

/// Starts `task` on `executor` (the global executor or the main loop) as a task of its own, on a
/// strand of its own, and answers its handle. The task never runs inside the call on the caller's
/// thread, and is not cancelled with its creator.
template <typename T>
TaskHandle<T> spawn(Executor executor, Task<T> task, bool startCancelled = false);

/// A running task seen from outside. Copyable; every copy refers to the same task.
template <typename T = void>
class TaskHandle {
public:
    TaskHandle() = default;

    /// Cancels the task: idempotent, callable from any thread, never waits.
    void cancel() const noexcept {
        if (state_) state_->cancel();
    }
    bool isCancelled() const noexcept { return state_ && state_->isCancelled(); }
    bool isFinished() const { return state_ && state_->isFinished(); }
    bool isValid() const noexcept { return state_ != nullptr; }

    /// Waits until the task has finished; answers false when the waiting task was cancelled first.
    /// Any number of tasks may wait; a finished task answers at once. (The returned task keeps the
    /// task's state alive itself, so the handle may go away meanwhile.)
    Task<bool> join() const { return joinState(state_); }

    /// Waits for the task's result: no value when the waiting task was cancelled first or the task
    /// ended with an exception.
    Task<std::optional<detail::Stored<T>>> value() const { return valueOf(state_); }

    /// The result of a finished task (no value while it runs or when it failed).
    std::optional<detail::Stored<T>> result() const { return state_ ? state_->result() : std::nullopt; }

    /// Registers a callback for the end of the task (runs on the finishing thread, or now).
    void onFinish(std::function<void()> callback) const {
        if (state_) state_->onFinish(std::move(callback));
    }

    const std::shared_ptr<TaskContext> context() const { return state_; }

private:
    template <typename U>
    friend TaskHandle<U> spawn(Executor executor, Task<U> task, bool startCancelled);

    explicit TaskHandle(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

    static Task<bool> joinState(std::shared_ptr<detail::TaskState<T>> state);
    static Task<std::optional<detail::Stored<T>>> valueOf(std::shared_ptr<detail::TaskState<T>> state) {
        const bool joined = co_await joinState(state);
        if (!joined || !state) co_return std::nullopt;
        co_return state->result();
    }

    std::shared_ptr<detail::TaskState<T>> state_;
};

template <typename T>
TaskHandle<T> spawn(Executor executor, Task<T> task, bool startCancelled) {
    auto state = std::make_shared<detail::TaskState<T>>();
    if (startCancelled) state->cancel();
    TaskExecutor taskExecutor(makeStrand(executor), state);
    std::weak_ptr<detail::TaskState<T>> weak = state;
    // The task never starts inside its spawner, which may hold a lock or be spawning many: it is queued
    // on its strand, as a continuation of the spawner's work. From a thread of the same pool that queues it
    // behind that work without waking another thread for each task; the pool takes it up from there.
    auto start = [taskExecutor, task = std::move(task), weak]() mutable {
        if constexpr (std::is_void_v<T>) {
            asio::co_spawn(taskExecutor, std::move(task), [weak](std::exception_ptr error) {
                if (error) reportFault("a task ended with an exception");
                if (auto s = weak.lock())
                    s->finish(error ? std::nullopt : std::optional<detail::Unit>(detail::Unit{}));
            });
        } else {
            asio::co_spawn(taskExecutor, std::move(task), [weak](std::exception_ptr error, T value) {
                if (error) reportFault("a task ended with an exception");
                if (auto s = weak.lock())
                    s->finish(error ? std::nullopt : std::optional<T>(std::move(value)));
            });
        }
    };
    asio::defer(taskExecutor.inner(), std::move(start));
    return TaskHandle<T>(std::move(state));
}

namespace detail {
/// Keeps a coroutine lambda alive for as long as the coroutine it made runs. (A coroutine lambda
/// reaches its captures through the closure object, which would otherwise die at the end of the
/// full expression that called it.)
template <typename Function>
auto invokeOwned(Function function) -> std::invoke_result_t<Function&> {
    auto task = function();
    if constexpr (std::is_void_v<typename std::invoke_result_t<Function&>::value_type>) {
        co_await std::move(task);
    } else {
        auto result = co_await std::move(task);
        co_return result;
    }
}
}  // namespace detail

/// Starts the coroutine that `function` (a callable answering a `Task`, typically a lambda with
/// captures) makes, keeping the callable alive while it runs.
template <typename Function>
requires std::is_invocable_v<Function&>
auto spawn(Executor executor, Function function, bool startCancelled = false) {
    return spawn(std::move(executor), detail::invokeOwned(std::move(function)), startCancelled);
}

}  // namespace concurrency

// TaskHandle::join waits on a continuation.
#include "platform/concurrency/Continuation.hpp"
