#pragma once

#include <chrono>

#include "platform/concurrency/Task.hpp"

namespace concurrency {

/// Suspends the current task for `duration` on a timer of its own executor. Answers true when the
/// time passed, false when the task was (or already is) cancelled: the wait then ends at once.
Task<bool> sleepFor(std::chrono::nanoseconds duration);

}  // namespace concurrency
