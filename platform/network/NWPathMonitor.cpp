/*
 * Turns a path source's reports into ordered handler calls on one executor. The source's callback,
 * on any thread, reaches State::receive through a weak pointer. receive appends to a bounded queue
 * and posts a drain job only when none is pending. drain pops paths one at a time under the mutex
 * and calls the handler outside it. Every field of State is guarded by its mutex, and cancel marks
 * it cancelled, empties the queue and ends the subscription outside the lock.
 */
#include "platform/network/NWPathMonitor.hpp"

#include <boost/asio/post.hpp>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/TaskContext.hpp"
#include "platform/network/LinuxPathSource.hpp"
#include "platform/oslog/Logger.hpp"

namespace network {

namespace {

const oslog::Logger& logger() {
    // Allocated once and never deleted, so logging still works during static destruction.
    static const auto* instance = new oslog::Logger("tovenmark.platform", "network");
    return *instance;
}

}  // namespace

// Shared with each posted drain job, which keeps it alive after the monitor is gone; the source's
// callback holds it only weakly.
struct NWPathMonitor::State : std::enable_shared_from_this<State> {
    std::mutex mutex;
    bool started = false;
    bool cancelled = false;
    bool drainScheduled = false;
    UpdateHandler handler;
    std::optional<concurrency::Executor> queue;
    std::deque<NWPath> pending;
    std::optional<NWPath> current;
    std::uint64_t dropped = 0;
    combine::AnyCancellable subscription;

    /// From the source, on any thread: queue the path and make sure one drain job is on its way.
    void receive(const NWPath& path) {
        bool schedule = false;
        bool firstDrop = false;
        {
            std::lock_guard lock(mutex);
            if (cancelled) return;
            // At the limit the oldest path is evicted, so the newest is always kept; only the
            // first eviction ever is logged.
            if (pending.size() == pendingLimit) {
                pending.pop_front();
                firstDrop = dropped++ == 0;
            }
            pending.push_back(path);
            // Only the caller that finds no drain scheduled posts one; later paths are picked up
            // by that drain.
            schedule = !std::exchange(drainScheduled, true);
        }
        if (firstDrop)
            logger().error("network path updates arrive faster than they are handled: oldest dropped");
        if (schedule) {
            boost::asio::post(*queue, [self = shared_from_this()] { self->drain(); });
        }
    }

    /// On the handler's queue: hand every queued path to the handler, one at a time. Only one drain
    /// runs at a time, so calls never overlap and keep their order.
    void drain() {
        for (;;) {
            NWPath path;
            UpdateHandler call;
            {
                std::lock_guard lock(mutex);
                if (cancelled || pending.empty()) {
                    // Cleared under the same lock receive uses, so a path queued after this posts
                    // a new drain and none is stranded.
                    drainScheduled = false;
                    return;
                }
                path = std::move(pending.front());
                pending.pop_front();
                current = path;
                // The handler is copied under the lock and called outside it, so it may call
                // cancel or replace itself without deadlock.
                call = handler;
            }
            if (!call) continue;
            try {
                call(path);
            } catch (...) {
                concurrency::reportFault("a network path update handler threw");
            }
        }
    }
};

NWPathMonitor::NWPathMonitor() : NWPathMonitor(defaultPathSource()) {}

NWPathMonitor::NWPathMonitor(std::shared_ptr<PathSource> source)
    : source_(std::move(source)), state_(std::make_shared<State>()) {}

NWPathMonitor::~NWPathMonitor() {
    cancel();
}

void NWPathMonitor::setPathUpdateHandler(UpdateHandler handler) {
    std::lock_guard lock(state_->mutex);
    state_->handler = std::move(handler);
}

void NWPathMonitor::start() {
    start(concurrency::GlobalExecutor::executor());
}

void NWPathMonitor::start(concurrency::Executor queue) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->started || state_->cancelled || !source_) return;
        state_->started = true;
        state_->queue = std::move(queue);
    }
    // Observed outside the lock: the source may report the current path before `observe` returns.
    std::weak_ptr<State> weak = state_;
    auto subscription = source_->observe([weak](const NWPath& path) {
        if (auto state = weak.lock()) state->receive(path);
    });
    std::lock_guard lock(state_->mutex);
    if (state_->cancelled) return;  // cancelled meanwhile: `subscription` ends with this scope
    state_->subscription = std::move(subscription);
}

void NWPathMonitor::cancel() {
    combine::AnyCancellable subscription;
    {
        std::lock_guard lock(state_->mutex);
        state_->cancelled = true;
        state_->pending.clear();
        subscription = std::move(state_->subscription);
    }
    // Outside the lock, since the source may still call receive while it cancels.
    subscription.cancel();
}

std::optional<NWPath> NWPathMonitor::currentPath() const {
    std::lock_guard lock(state_->mutex);
    return state_->current;
}

std::uint64_t NWPathMonitor::droppedCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->dropped;
}

std::shared_ptr<PathSource> defaultPathSource() {
    static auto* instance = new std::shared_ptr<PathSource>(std::make_shared<LinuxPathSource>());
    return *instance;
}

}  // namespace network
