#pragma once

#include <cstddef>

#include "platform/concurrency/Executor.hpp"

namespace concurrency {

/// The process-wide pool every task runs on. Its size is fixed: thousands of waiting tasks cost
/// memory, never threads. Created on first use and never destroyed, so no task outlives its pool.
class GlobalExecutor {
public:
    /// Name carried by every pool thread (as shown in /proc/self/task/*/comm).
    static constexpr const char* threadName = "tvm-global";

    static Executor executor();
    static std::size_t threadCount();
};

}  // namespace concurrency
