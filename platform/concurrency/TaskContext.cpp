/*
 * Implements TaskContext's cancellation as a sticky atomic flag plus a mutex-guarded list of
 * id-tagged handlers, alongside a process-wide fault reporter that falls back to standard error.
 */
#include "platform/concurrency/TaskContext.hpp"

#include <cstdio>
#include <string>

namespace concurrency {

void TaskContext::cancel() noexcept {
    // The exchange lets only the first caller run the handlers; later calls return at once.
    if (cancelled_.exchange(true, std::memory_order_acq_rel)) return;
    std::vector<std::pair<HandlerId, std::function<void()>>> handlers;
    {
        std::lock_guard lock(mutex_);
        // Handlers are taken out under the lock and run unlocked, so a handler may add or remove
        // handlers without deadlock.
        handlers.swap(handlers_);
    }
    for (auto& [id, handler] : handlers) {
        try {
            handler();
        } catch (...) {
            reportFault("a cancellation handler threw");
        }
    }
}

TaskContext::HandlerId TaskContext::addCancellationHandler(std::function<void()> handler) {
    {
        std::lock_guard lock(mutex_);
        // The flag is read under the lock that cancel takes for its swap. A handler therefore
        // either lands in the swapped list or sees the flag and runs here, and none is lost.
        if (!isCancelled()) {
            const HandlerId id = nextId_++;
            handlers_.emplace_back(id, std::move(handler));
            return id;
        }
    }
    handler();
    // Ids start at 1, so 0 never names a registration and removing it does nothing.
    return 0;
}

void TaskContext::removeCancellationHandler(HandlerId id) noexcept {
    if (id == 0) return;
    std::lock_guard lock(mutex_);
    std::erase_if(handlers_, [id](const auto& entry) { return entry.first == id; });
}

std::size_t TaskContext::cancellationHandlerCount() const {
    std::lock_guard lock(mutex_);
    return handlers_.size();
}

namespace {
std::mutex faultMutex;
FaultReporter& faultReporter() {
    // Leaking the reporter keeps it usable from destructors of other statics at exit.
    static FaultReporter* reporter = new FaultReporter();  // never destroyed
    return *reporter;
}
}  // namespace

void setFaultReporter(FaultReporter reporter) {
    std::lock_guard lock(faultMutex);
    faultReporter() = std::move(reporter);
}

void reportFault(std::string_view message) noexcept {
    try {
        FaultReporter reporter;
        {
            std::lock_guard lock(faultMutex);
            // The reporter is copied under the lock and called outside it, so a reporter may
            // itself report or replace the sink.
            reporter = faultReporter();
        }
        if (reporter) {
            reporter(message);
        } else {
            std::fprintf(stderr, "[concurrency] %.*s\n", static_cast<int>(message.size()), message.data());
        }
    } catch (...) {
        // A fault while reporting a fault has nowhere left to go.
    }
}

}  // namespace concurrency
