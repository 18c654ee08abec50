#pragma once

#include <chrono>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/concurrency/Task.hpp"

namespace tvmtest {

/// Runs `task` on the global executor while this (the main) thread runs the main loop, which main-actor
/// hops need; answers its result. Throws when the task does not finish in time.
template <typename T>
T runTask(concurrency::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    auto handle = concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(task));
    const bool finished =
        concurrency::MainLoop::shared().runUntil([&] { return handle.isFinished(); }, timeout);
    if (!finished) throw std::runtime_error("the task did not finish");
    if constexpr (!std::is_void_v<T>) {
        if (!handle.result()) throw std::runtime_error("the task ended without a result");
        return std::move(*handle.result());
    }
}

}  // namespace tvmtest
