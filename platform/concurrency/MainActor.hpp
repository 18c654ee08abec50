#pragma once

#include <type_traits>
#include <utility>

#include "platform/concurrency/MainLoop.hpp"
#include "platform/concurrency/Task.hpp"

namespace concurrency {

/// Runs `body` (a plain function) on the main actor and answers its result. On the main thread it
/// runs inline; from a task it runs on the main loop and the task then resumes on its own executor.
/// The hop is not disturbed by the task's cancellation.
template <typename Function>
auto onMain(Function body) -> Task<std::invoke_result_t<Function&>> {
    using Result = std::invoke_result_t<Function&>;
    if (MainLoop::isMainThread()) {
        if constexpr (std::is_void_v<Result>) {
            body();
            co_return;
        } else {
            co_return body();
        }
    }
    auto context = co_await currentContext();
    Executor main = MainLoop::shared().executor();
    Executor target = context ? Executor(TaskExecutor(main, context)) : main;
    if constexpr (std::is_void_v<Result>) {
        auto run = [body = std::move(body)]() mutable -> Task<void> {
            body();
            co_return;
        };
        co_await asio::co_spawn(target, std::move(run), asio::use_awaitable);
    } else {
        auto run = [body = std::move(body)]() mutable -> Task<Result> { co_return body(); };
        auto result = co_await asio::co_spawn(target, std::move(run), asio::use_awaitable);
        co_return result;
    }
}

/// Runs the asynchronous `body` on the main actor (every step of it on the main loop) and answers its
/// result, resuming the calling task on its own executor.
template <typename Function>
auto onMainAsync(Function body) -> std::invoke_result_t<Function&> {
    auto context = co_await currentContext();
    Executor main = MainLoop::shared().executor();
    Executor target = context ? Executor(TaskExecutor(main, context)) : main;
    using Result = typename std::invoke_result_t<Function&>::value_type;
    if constexpr (std::is_void_v<Result>) {
        co_await asio::co_spawn(target, std::move(body), asio::use_awaitable);
    } else {
        auto result = co_await asio::co_spawn(target, std::move(body), asio::use_awaitable);
        co_return result;
    }
}

}  // namespace concurrency
