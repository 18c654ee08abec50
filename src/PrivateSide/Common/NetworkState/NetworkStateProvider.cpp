/*
 * Turns path monitor callbacks into a connected flag and an interface kind. makePathStream points
 * the monitor's handler at a PathStream, which keeps one untaken path and one waiting continuation
 * under its mutex. startMonitoring loops on next() and applies each path to the locked state that
 * isConnected and connectionType read. Ending the stream, by finish or by cancelling the waiting
 * task, makes next() answer none and cancels the monitor.
 */
#include "PrivateSide/Common/NetworkState/NetworkStateProvider.hpp"

#include <utility>

#include "platform/concurrency/GlobalExecutor.hpp"

namespace tvm {

using network::NWInterfaceType;
using network::NWPath;

NetworkStateProvider::NetworkStateProvider(std::shared_ptr<network::PathSource> source)
    : monitor_(std::make_shared<network::NWPathMonitor>(source ? std::move(source)
                                                               : network::defaultPathSource())) {}

concurrency::Task<bool> NetworkStateProvider::isConnected() {
    co_return state_.get().isConnected;
}

concurrency::Task<NetworkType> NetworkStateProvider::connectionType() {
    co_return state_.get().connectionType;
}

void NetworkStateProvider::updateNetworkState(const NWPath& path) {
    // Starts from false and unknown, so a satisfied path over neither Wi-Fi nor cellular gives
    // connected with type unknown.
    State next;
    next.isConnected = path.status() == NWPath::Status::satisfied;
    if (path.usesInterfaceType(NWInterfaceType::wifi)) {
        next.connectionType = NetworkType::wifi;
    } else if (path.usesInterfaceType(NWInterfaceType::cellular)) {
        next.connectionType = NetworkType::mobileData;
    }
    // Both facts are written at once, so a reader never pairs the flag of one path with the type
    // of another.
    state_.set(next);
}

std::shared_ptr<NetworkStateProvider::PathStream> NetworkStateProvider::makePathStream() {
    auto stream = std::make_shared<PathStream>(monitor_);
    // The monitor holds the stream weakly: the waiting task owns it.
    std::weak_ptr<PathStream> weak = stream;
    monitor_->setPathUpdateHandler([weak](const NWPath& path) {
        if (auto alive = weak.lock()) alive->yield(path);
    });
    // The monitor starts only after the handler is set, so every update has somewhere to go.
    monitor_->start(concurrency::GlobalExecutor::executor());
    return stream;
}

concurrency::Task<void> NetworkStateProvider::startMonitoring() {
    // The atomic exchange lets exactly one call through, even when two calls run at the same time.
    if (monitoringStarted_.exchange(true)) co_return;
    std::shared_ptr<PathStream> stream;
    try {
        stream = makePathStream();
        for (;;) {
            auto path = co_await stream->next();
            if (!path) break;
            updateNetworkState(*path);
        }
    } catch (...) {
        // Out of memory mid-update: stop monitoring rather than leave the monitor running unattended.
    }
    // Without a stream, makePathStream threw and nothing else will cancel the monitor. finish
    // returns at once if the stream has already ended.
    if (stream) {
        stream->finish();
    } else {
        monitor_->cancel();
    }
}

NetworkStateProvider::PathStream::PathStream(std::shared_ptr<network::NWPathMonitor> monitor)
    : monitor_(std::move(monitor)) {}

void NetworkStateProvider::PathStream::yield(const NWPath& path) {
    std::optional<concurrency::Continuation<NWPath>> waiter;
    {
        std::lock_guard lock(mutex_);
        if (finished_) return;
        // With no waiter only the newest path is kept, overwriting any path not yet taken.
        if (!waiter_) {
            newest_ = path;
            return;
        }
        waiter = std::move(waiter_);
        waiter_.reset();
    }
    // The waiter is resumed outside the lock, so a task resumed here that calls next() again does
    // not lock mutex_ twice.
    waiter->tryResume(path);
}

void NetworkStateProvider::PathStream::await(concurrency::Continuation<NWPath> continuation) {
    std::optional<NWPath> ready;
    {
        std::lock_guard lock(mutex_);
        // Ended: dropping the continuation ends the wait with no path.
        if (finished_) return;
        if (!newest_) {
            waiter_ = std::move(continuation);
            return;
        }
        ready = std::move(newest_);
        newest_.reset();
    }
    continuation.tryResume(std::move(*ready));
}

concurrency::Task<std::optional<NWPath>> NetworkStateProvider::PathStream::next() {
    // Both closures own a reference, so the stream outlives the wait even if every other holder
    // lets go.
    auto self = shared_from_this();
    auto body = [self](concurrency::Continuation<NWPath> continuation) {
        self->await(std::move(continuation));
    };
    // Cancelling the waiting task ends the stream, which cancels the monitor.
    auto onCancel = [self] { self->finish(); };
    auto path = co_await concurrency::withContinuation<NWPath>(std::move(body), std::move(onCancel));
    co_return path;
}

void NetworkStateProvider::PathStream::finish() {
    std::optional<concurrency::Continuation<NWPath>> waiter;
    {
        std::lock_guard lock(mutex_);
        if (finished_) return;
        finished_ = true;
        newest_.reset();
        waiter = std::move(waiter_);
        waiter_.reset();
    }
    // Dropped outside the lock: the last copy of a continuation ends its wait with no path.
    waiter.reset();
    // Only the first call gets here, so the monitor is cancelled once from this method.
    monitor_->cancel();
}

}  // namespace tvm
