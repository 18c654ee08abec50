#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "platform/concurrency/MainLoop.hpp"

namespace tvmtest {

/// Polls `condition` until it holds or `timeout` passes (for state changed by other threads; the main
/// loop has its own `runUntil`). Answers whether it held.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// Runs the main loop on this thread until `condition` holds or `timeout` passes. Answers whether it held.
inline bool settleUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return concurrency::MainLoop::shared().runUntil(condition, timeout);
}

/// Number of this process's threads whose name is `name` (as set with pthread_setname_np).
int countThreadsNamed(const char* name);

/// A thread of this process: its name and how often it has woken so far (its voluntary context
/// switches: each one a wait that ended).
struct ThreadWakeUps {
    std::string name;
    long wakeUps = 0;
};

/// Every thread of this process by id; nothing when /proc/self/task cannot be read.
std::optional<std::map<int, ThreadWakeUps>> threadWakeUps();

/// Wake-ups from `before` to `after` of the threads for which `counted(id, name)` holds; a thread that
/// started in between counts all of its own.
long wakeUpsBetween(const std::map<int, ThreadWakeUps>& before, const std::map<int, ThreadWakeUps>& after,
                    const std::function<bool(int, const std::string&)>& counted);

}  // namespace tvmtest
