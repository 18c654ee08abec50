#pragma once

#include <cstdint>
#include <exception>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "platform/concurrency/Continuation.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Task.hpp"

namespace concurrency {

/// Child tasks of one parent, each on its own strand of the global executor. Results are read with
/// `next()` in completion order. Children hold only the group's shared state, never a reference into
/// the parent's frame. Use it through `withTaskGroup`, which waits for every child before it answers.
template <typename T>
class TaskGroup {
    static_assert(!std::is_void_v<T>, "use a value type for the children's results");

public:
    explicit TaskGroup(Executor executor = GlobalExecutor::executor())
        : executor_(std::move(executor)), state_(std::make_shared<State>()) {}

    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    /// Starts `task` as a child. A child added after `cancelAll()` starts cancelled.
    void addTask(Task<T> task) {
        auto state = state_;
        auto child = std::make_shared<TaskContext>();
        std::uint64_t id = 0;
        {
            std::lock_guard lock(state->mutex);
            id = state->nextId++;
            ++state->running;
            state->children.emplace(id, child);
            if (state->cancelled) child->cancel();
        }
        TaskExecutor executor(makeStrand(executor_), child);
        asio::co_spawn(executor, std::move(task), [state, id](std::exception_ptr error, T value) {
            if (error) reportFault("a child task ended with an exception");
            state->finish(id, error ? std::nullopt : std::optional<T>(std::move(value)));
        });
    }

    /// Starts the coroutine that `function` makes as a child, keeping the callable alive while it runs.
    template <typename Function>
    requires std::is_invocable_v<Function&>
    void addTask(Function function) { addTask(detail::invokeOwned(std::move(function))); }

    /// The next result in completion order; no value once every child has finished and every
    /// result has been read. Not ended early by cancellation: cancelled children still finish.
    /// Only the group's owner reads results, one `next()` at a time.
    Task<std::optional<T>> next() {
        auto state = state_;
        for (;;) {
            {
                std::lock_guard lock(state->mutex);
                if (!state->ready.empty()) {
                    T value = std::move(state->ready.front());
                    state->ready.pop_front();
                    co_return value;
                }
                if (state->running == 0) co_return std::nullopt;
            }
            auto waitForChild = [state](Continuation<bool> continuation) {
                state->setWaiter(std::move(continuation));
            };
            co_await awaitUncancellableContinuation<bool>(std::move(waitForChild));
        }
    }

    /// Cancels every child running now and every child added later.
    void cancelAll() noexcept { state_->cancelAll(); }

    bool isCancelled() const {
        std::lock_guard lock(state_->mutex);
        return state_->cancelled;
    }

    /// True when no child is running and no result waits to be read.
    bool isEmpty() const {
        std::lock_guard lock(state_->mutex);
        return state_->running == 0 && state_->ready.empty();
    }

    /// A function that cancels the group; safe to call after the group is gone.
    std::function<void()> canceller() const {
        return [state = state_] { state->cancelAll(); };
    }

    /// Waits for every child, dropping the results nobody read.
    Task<void> waitForAll() {
        for (;;) {
            auto result = co_await next();
            if (!result) break;
        }
    }

private:
    struct State {
        std::mutex mutex;
        std::uint64_t nextId = 1;
        std::size_t running = 0;
        bool cancelled = false;
        std::unordered_map<std::uint64_t, std::shared_ptr<TaskContext>> children;
        // A list rather than a deque: an empty deque already holds a block of its own, and a group whose
        // children all wait (an evaluation waiting for an event) keeps its queue empty for long.
        std::list<T> ready;
        std::optional<Continuation<bool>> waiter;

        void setWaiter(Continuation<bool> continuation) {
            {
                std::lock_guard lock(mutex);
                if (ready.empty() && running > 0) {
                    waiter.emplace(std::move(continuation));
                    return;
                }
            }
            continuation.tryResume(true);
        }

        void finish(std::uint64_t id, std::optional<T> value) {
            std::optional<Continuation<bool>> wake;
            {
                std::lock_guard lock(mutex);
                children.erase(id);
                --running;
                if (value) ready.push_back(std::move(*value));
                wake.swap(waiter);
            }
            if (wake) wake->tryResume(true);
        }

        void cancelAll() noexcept {
            std::vector<std::shared_ptr<TaskContext>> toCancel;
            {
                std::lock_guard lock(mutex);
                cancelled = true;
                for (auto& [id, child] : children) toCancel.push_back(child);
            }
            for (auto& child : toCancel) child->cancel();
        }
    };

    Executor executor_;
    std::shared_ptr<State> state_;
};

/// Runs `body` with a fresh task group and answers what it answers. On every path (also when `body`
/// throws) the group then waits for all of its children before this returns. Cancelling the calling
/// task cancels every child.
template <typename T, typename Body>
auto withTaskGroup(Body body) -> std::invoke_result_t<Body&, TaskGroup<T>&> {
    using Result = typename std::invoke_result_t<Body&, TaskGroup<T>&>::value_type;
    TaskGroup<T> group;
    auto context = co_await currentContext();
    TaskContext::HandlerId handlerId = 0;
    if (context) handlerId = context->addCancellationHandler(group.canceller());

    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<Result>, detail::Unit, Result>> result;
    try {
        if constexpr (std::is_void_v<Result>) {
            co_await body(group);
            result.emplace();
        } else {
            auto value = co_await body(group);
            result.emplace(std::move(value));
        }
    } catch (...) {
        error = std::current_exception();
    }
    co_await group.waitForAll();
    if (context) context->removeCancellationHandler(handlerId);
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<Result>) co_return std::move(*result);
}

}  // namespace concurrency
