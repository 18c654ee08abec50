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

    /// Stops the pool for good: work not yet started never runs, and the call returns once the work
    /// running on the pool's other threads has returned. Process exit does this by itself, so that no
    /// task runs while static objects are being destroyed; a test program calls it when its tests are
    /// done. Idempotent; after it, work handed to the pool is dropped unrun.
    static void shutdown() noexcept;
};

}  // namespace concurrency
