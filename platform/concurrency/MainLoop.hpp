#pragma once

#include <chrono>
#include <functional>

#include "platform/concurrency/Executor.hpp"

namespace concurrency {

/// The main actor: a serial executor that the host's main thread runs, as a mobile app runs its main
/// run loop. Everything that touches the user interface, and every host-visible callback, runs here.
/// The host must call `run()` (or pump it with `runUntil`) on its main thread; work posted to the main
/// actor waits until it does.
class MainLoop {
public:
    static MainLoop& shared();

    Executor executor();

    /// Runs posted work on the calling thread until `stop()`.
    void run();
    void stop();

    /// Runs posted work until `predicate` holds or `timeout` passes; answers whether it held.
    bool runUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);

    /// Runs whatever is ready now, without waiting.
    void runPending();

    void post(std::function<void()> work);

    /// True on the process's initial thread, the one a host runs its main loop on.
    static bool isMainThread() noexcept;

private:
    MainLoop();
    struct Impl;
    Impl* impl_;
};

}  // namespace concurrency
