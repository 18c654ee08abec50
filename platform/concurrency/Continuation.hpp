#pragma once

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/defer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/concurrency/Task.hpp"

namespace concurrency {

/// A one-shot bridge from callback code into a waiting task. Resumed exactly once, from any thread;
/// the waiting task always resumes on its own executor, never on the resumer's stack (resumers may be
/// holding locks). A second resume is reported and ignored. A continuation that is dropped without
/// being resumed ends the wait with no value, so a task never hangs on a lost callback.
template <typename T>
class Continuation {
public:
    /// Resumes the waiter with `value`. Answers false, and reports a fault, when already resumed.
    bool resume(T value) const {
        switch (state_->complete(std::optional<T>(std::move(value)), false)) {
            case Outcome::applied:
                return true;
            case Outcome::alreadyEnded:
                return false;  // the wait was cancelled first: not a fault
            case Outcome::alreadyResumed:
                break;
        }
        reportFault("continuation resumed more than once");
        return false;
    }

    /// Resumes the waiter when nobody has yet; answers whether this call did.
    bool tryResume(T value) const {
        return state_->complete(std::optional<T>(std::move(value)), false) == Outcome::applied;
    }

    bool isResumed() const { return state_->isResumed(); }

    enum class Outcome { applied, alreadyResumed, alreadyEnded };

    struct State {
        // The awaiting coroutine's handler, with the executor it must resume on.
        struct Handler {
            std::move_only_function<void(std::optional<T>)> resume;
            Executor executor;
            explicit operator bool() const noexcept { return static_cast<bool>(resume); }
        };

        std::mutex mutex;
        bool resumed = false;
        bool endedByCancellation = false;
        Handler handler;
        std::optional<std::optional<T>> early;  // a resume that came before the handler was stored

        bool isResumed() {
            std::lock_guard lock(mutex);
            return resumed;
        }

        Outcome complete(std::optional<T> value, bool byCancellation) {
            Handler taken;
            {
                std::lock_guard lock(mutex);
                if (resumed) return endedByCancellation ? Outcome::alreadyEnded : Outcome::alreadyResumed;
                resumed = true;
                endedByCancellation = byCancellation;
                if (!handler) {
                    early.emplace(std::move(value));
                    return Outcome::applied;
                }
                taken = std::move(handler);
            }
            deliver(std::move(taken), std::move(value));
            return Outcome::applied;
        }

        void attach(Handler h) {
            std::optional<std::optional<T>> value;
            {
                std::lock_guard lock(mutex);
                if (!early) {
                    handler = std::move(h);
                    return;
                }
                value = std::move(early);
                early.reset();
            }
            deliver(std::move(h), std::move(*value));
        }

        static void deliver(Handler h, std::optional<T> value) {
            // Queued on the waiter's own executor: it resumes there, never on the resumer's stack. As a
            // continuation of the resumer's work: from a pool thread it waits behind that work on the same
            // thread instead of waking an idle one (hand-offs inside a task are many, and a device that
            // should be idle pays for every wake-up); from any other thread it is posted as usual.
            auto executor = h.executor;
            asio::defer(executor, [resume = std::move(h.resume), value = std::move(value)]() mutable {
                resume(std::move(value));
            });
        }

        ~State() {
            // Nobody can resume any more: end the wait rather than leave the task suspended forever.
            if (handler) deliver(std::move(handler), std::nullopt);
        }
    };

    explicit Continuation(std::shared_ptr<State> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<State> state_;
};

namespace detail {

/// The wait itself, as plain code: hands `body` a continuation whose resume ends the wait on the
/// awaiting task's executor, then calls `registered` with the continuation's state. Everything it needs
/// is moved into the wait, so the answer may be awaited after the caller's locals are gone.
template <typename T, typename Body, typename Registered>
auto awaitContinuation(Body body, Registered registered) {
    using State = typename Continuation<T>::State;
    auto initiate = [body = std::move(body), registered = std::move(registered)](auto handler) mutable {
        auto state = std::make_shared<State>();
        Executor executor = asio::get_associated_executor(handler);
        state->attach(typename State::Handler{std::move(handler), std::move(executor)});
        body(Continuation<T>(state));
        registered(state);
    };
    return asio::async_initiate<const asio::use_awaitable_t<>&, void(std::optional<T>)>(std::move(initiate),
                                                                                        asio::use_awaitable);
}

}  // namespace detail

/// Suspends the current task until the continuation handed to `body` is resumed.
///
/// `body` runs at once, on the calling task, with the continuation. When the task is cancelled during
/// the wait, `onCancel` (if given) runs on the cancelling thread and may resume the continuation with
/// a value of its own; then the wait ends, with no value unless `onCancel` gave one. A task that is
/// already cancelled does not start the wait: the answer is no value and `body` does not run.
template <typename T, typename Body>
Task<std::optional<T>> withContinuation(Body body, std::function<void()> onCancel = {}) {
    using State = typename Continuation<T>::State;
    std::shared_ptr<TaskContext> context = co_await currentContext();
    if (context && context->isCancelled()) co_return std::nullopt;

    // The frame keeps no strong reference to the state: if every continuation is dropped unresumed,
    // the state dies and its destructor ends the wait.
    TaskContext::HandlerId handlerId = 0;
    // `body` runs first, so that `onCancel` always finds what it set up. No cancellation is lost: one
    // that came meanwhile runs the handler at once, on this thread, when it is registered.
    auto registerCancellation = [&context, &handlerId, &onCancel](const std::shared_ptr<State>& state) {
        if (!context) return;
        std::weak_ptr<State> weak = state;
        handlerId = context->addCancellationHandler([weak, onCancel] {
            if (onCancel) onCancel();
            if (auto s = weak.lock()) s->complete(std::nullopt, true);
        });
    };
    auto result = co_await detail::awaitContinuation<T>(std::move(body), std::move(registerCancellation));
    if (context) context->removeCancellationHandler(handlerId);
    co_return result;
}

/// As `withContinuation`, for a wait that ignores cancellation entirely. No coroutine of its own, so a
/// long wait, such as a task group's for children that wait for events, holds one frame less.
template <typename T, typename Body>
auto awaitUncancellableContinuation(Body body) {
    return detail::awaitContinuation<T>(std::move(body), [](const auto&) {});
}

template <typename T>
Task<bool> TaskHandle<T>::joinState(std::shared_ptr<detail::TaskState<T>> state) {
    if (!state) co_return true;
    if (state->isFinished()) co_return true;
    auto waiterId = std::make_shared<std::uint64_t>(0);
    auto waitForFinish = [state, waiterId](Continuation<bool> continuation) {
        *waiterId = state->onFinish([continuation] { continuation.tryResume(true); });
    };
    auto joined = co_await withContinuation<bool>(std::move(waitForFinish));
    if (!joined) state->removeWaiter(*waiterId);
    co_return joined.has_value() || state->isFinished();
}

}  // namespace concurrency
