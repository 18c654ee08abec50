/*
 * Implements sleepFor as a steady-timer wait on the calling coroutine's executor. The wait is tied
 * to the task context's cancellation handlers, so cancelling the task aborts the wait.
 */
#include "platform/concurrency/Sleep.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>

namespace concurrency {

Task<bool> sleepFor(std::chrono::nanoseconds duration) {
    auto context = co_await currentContext();
    // A task that is already cancelled answers false before a timer is even made.
    if (context && context->isCancelled()) co_return false;
    if (duration <= std::chrono::nanoseconds::zero()) co_return true;

    auto executor = co_await asio::this_coro::executor;
    auto timer = std::make_shared<asio::steady_timer>(executor, duration);
    TaskContext::HandlerId handlerId = 0;
    if (context) {
        // Timers are not thread-safe: the cancelling thread only posts onto the task's own strand.
        std::weak_ptr<asio::steady_timer> weak = timer;
        // The handler holds the timer only weakly, so a handler that runs after the coroutine has
        // finished finds nothing to cancel.
        handlerId = context->addCancellationHandler([weak, executor] {
            asio::post(executor, [weak] {
                if (auto t = weak.lock()) t->cancel();
            });
        });
    }
    boost::system::error_code error;
    co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, error));
    // Unregistering after the wait keeps a later cancel from posting work for a timer that is
    // finished.
    if (context) context->removeCancellationHandler(handlerId);
    // False on operation_aborted, or when the task is cancelled and the wait failed some other
    // way. A timer that expired cleanly answers true even if cancellation came just after.
    co_return error != asio::error::operation_aborted && !(context && context->isCancelled() && error);
}

}  // namespace concurrency
