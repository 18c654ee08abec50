#pragma once

#include <boost/asio/execution.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/require.hpp>
#include <memory>
#include <utility>

#include "platform/concurrency/Executor.hpp"
#include "platform/concurrency/TaskContext.hpp"

namespace concurrency {

/// The executor a spawned task runs on: its own strand (or the main loop), tagged with the task's
/// context. Every coroutine frame of the task shares it, so any of them can find the task's
/// cancellation state with `co_await this_coro::executor`.
class TaskExecutor {
public:
    TaskExecutor(Executor inner, std::shared_ptr<TaskContext> context)
        : inner_(std::move(inner)), context_(std::move(context)) {}

    const Executor& inner() const noexcept { return inner_; }
    const std::shared_ptr<TaskContext>& context() const noexcept { return context_; }

    template <typename Property>
    requires asio::can_query<const Executor&, const Property&>::value decltype(auto) query(
        const Property& property) const {
        return asio::query(inner_, property);
    }

    template <typename Property>
    requires asio::can_require<const Executor&, const Property&>::value TaskExecutor
    require(const Property& property)
    const { return TaskExecutor(Executor(asio::require(inner_, property)), context_); }

    template <typename Property>
    requires asio::can_prefer<const Executor&, const Property&>::value TaskExecutor
    prefer(const Property& property)
    const { return TaskExecutor(Executor(asio::prefer(inner_, property)), context_); }

    template <typename Function>
    void execute(Function&& function) const {
        inner_.execute(std::forward<Function>(function));
    }

    friend bool operator==(const TaskExecutor& a, const TaskExecutor& b) noexcept {
        return a.inner_ == b.inner_ && a.context_ == b.context_;
    }
    friend bool operator!=(const TaskExecutor& a, const TaskExecutor& b) noexcept { return !(a == b); }

private:
    Executor inner_;
    std::shared_ptr<TaskContext> context_;
};

}  // namespace concurrency
