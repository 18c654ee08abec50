#include "PrivateSide/Common/Storage/StoredDataChanges.hpp"

#include <algorithm>

namespace tvm {

void StoredDataChanges::record() noexcept {
    version_.fetch_add(1);
    if (waiterCount_.load() == 0) return;
    std::vector<Waiter> woken;
    {
        std::lock_guard lock(mutex_);
        woken.swap(waiters_);
        waiterCount_.store(0);
    }
    // Outside the lock: a resume only queues the waiter on its own executor, but it takes the
    // continuation's lock.
    for (const Waiter& waiter : woken) waiter.continuation.tryResume(true);
}

concurrency::Task<bool> StoredDataChanges::changedSince(Version seen) {
    if (version_.load() != seen) co_return !(co_await concurrency::isCancelled());
    auto id = std::make_shared<std::uint64_t>(0);
    auto wait = [this, seen, id](concurrency::Continuation<bool> continuation) {
        std::unique_lock lock(mutex_);
        *id = ++nextId_;
        waiters_.push_back(Waiter{*id, continuation});
        waiterCount_.store(waiters_.size());
        // A write that read the count before it was stored here missed this waiter, but its version
        // shows here.
        if (version_.load() == seen) return;
        waiters_.pop_back();
        waiterCount_.store(waiters_.size());
        lock.unlock();
        continuation.tryResume(true);
    };
    auto forget = [this, id] {
        std::lock_guard lock(mutex_);
        std::erase_if(waiters_, [&](const Waiter& waiter) { return waiter.id == *id; });
        waiterCount_.store(waiters_.size());
    };
    const auto changed = co_await concurrency::withContinuation<bool>(std::move(wait), std::move(forget));
    co_return changed.has_value();
}

}  // namespace tvm
