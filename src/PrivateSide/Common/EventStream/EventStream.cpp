/*
 * Implements the bus. Publish, startBuffering and flushing each take the one state lock through
 * withStateLock, which first checks a per-thread list of held streams and refuses a nested call
 * from the same thread. While buffering, publish appends to a bounded deque; otherwise it sends
 * through the subject, running subscribers under the lock. Flush sleeps on the injected clock,
 * then empties the deque in order and switches to sending. Publish, startBuffering and the
 * flushing step catch any exception and report a fault instead of letting it reach the caller.
 */
#include "PrivateSide/Common/EventStream/EventStream.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "platform/concurrency/TaskContext.hpp"

namespace tvm {

namespace {

constexpr LogTag kTag = LogTag::eventStream;

// The streams whose lock this thread holds now. The lock is not re-entrant: calling back into a stream
// from one of its subscribers must be refused, not left to deadlock the host's thread.
thread_local std::vector<const EventStream*> tHeldStreams;

// A linear search is enough: the list only grows with locks of different streams nested on this
// thread.
bool isHeld(const std::vector<const EventStream*>& held, const EventStream* stream) {
    return std::find(held.begin(), held.end(), stream) != held.end();
}

// Marks the stream as held by this thread for exactly the scope of the locked call; the destructor
// pops even when the function throws, and pop_back is correct because marks nest strictly.
class HeldMark {
public:
    HeldMark(std::vector<const EventStream*>& held, const EventStream* stream) : held_(held) {
        held_.push_back(stream);
    }
    ~HeldMark() { held_.pop_back(); }
    HeldMark(const HeldMark&) = delete;
    HeldMark& operator=(const HeldMark&) = delete;

private:
    std::vector<const EventStream*>& held_;
};

// Example: the limit is 9,223,372,036,854 ms; a larger request maps to the largest duration
// instead of overflowing the conversion to nanoseconds.
std::chrono::nanoseconds delayOf(std::int64_t milliseconds) {
    // Delays too long to count in nanoseconds wait as long as a clock can (about 292 years).
    constexpr auto limit = std::numeric_limits<std::chrono::nanoseconds::rep>::max() / 1'000'000;
    if (milliseconds > limit) return std::chrono::nanoseconds::max();
    return std::chrono::milliseconds(milliseconds);
}

}  // namespace

// A capacity of 0 is raised to 1, so hold can always keep the newest event.
EventStream::EventStream(std::shared_ptr<TovenmarkLogProtocol> logger,
                         std::shared_ptr<concurrency::Clock> clock, std::size_t bufferCapacity)
    : logger_(std::move(logger)),
      clock_(std::move(clock)),
      bufferCapacity_(std::max<std::size_t>(bufferCapacity, 1)) {}

template <typename Function>
bool EventStream::withStateLock(Function&& function) {
    // Looked up once: from a shared library each look-up of a thread-local is a call.
    auto& held = tHeldStreams;
    // Checked before locking, since taking a lock this thread already holds would deadlock.
    if (isHeld(held, this)) return false;
    bufferingState_.withLock([&](BufferingState& state) {
        // The mark is set only after the lock is taken, so a nested call from a subscriber finds
        // it.
        HeldMark mark(held, this);
        function(state);
    });
    return true;
}

void EventStream::publish(const Event& event) {
    try {
        const bool done = withStateLock([&](BufferingState& state) {
            if (state.isBuffering) {
                hold(state, event);
            } else {
                send(event);
            }
        });
        // The reentry line is written after withStateLock returned, outside this stream's lock.
        if (!done) logReentry("publish", &event);
    } catch (...) {
        concurrency::reportFault("EventStream could not publish an event");
    }
}

void EventStream::hold(BufferingState& state, const Event& event) {
    // Example with capacity 2: holding a and b, then c drops a, adds 1 to the count and logs once;
    // the held list becomes b, c.
    if (state.buffer.size() >= bufferCapacity_) {
        state.buffer.pop_front();
        droppedCount_.fetch_add(1, std::memory_order_relaxed);
        if (!state.droppingReported) {
            // Only flushBuffer clears this flag, so each holding period logs its first drop and no
            // more.
            state.droppingReported = true;
            logger_->logError(kTag, "EventStream buffer is full. Dropping oldest events",
                              {{"capacity", std::to_string(bufferCapacity_)}}, true);
        }
    }
    state.buffer.push_back(event);
    logEventLine("SDK not initialized. Buffering event", event);
}

void EventStream::send(const Event& event) {
    // Subscribers run synchronously here, still under the lock, so one that calls back into the
    // stream is refused by the held check.
    eventSubject_.send(event);
    logEventLine("Publishing event", event);
}

void EventStream::logEventLine(std::string_view message, const Event& event) {
    // The description is the only per-event cost of logging: skip it with the line.
    if (!logger_->isInfoEnabled(kTag)) return;
    logger_->logInfo(kTag, message, {{"event", description(event)}});
}

void EventStream::logReentry(std::string_view operation, const Event* event) {
    LogMetadata metadata{{"operation", std::string(operation)}};
    // Only publish passes an event; the other operations log just their name.
    if (event != nullptr) metadata.emplace_back("event", description(*event));
    logger_->logError(kTag, "EventStream was called from one of its subscribers. The call is ignored.",
                      metadata, true);
}

void EventStream::startBuffering() {
    try {
        // Setting the mode while already buffering keeps the held events and the drop flag as they
        // are.
        const bool done = withStateLock([](BufferingState& state) { state.isBuffering = true; });
        if (!done) {
            logReentry("startBuffering", nullptr);
            return;
        }
        logger_->logInfo(kTag, "EventStream has started buffering events.");
    } catch (...) {
        concurrency::reportFault("EventStream could not start buffering");
    }
}

concurrency::Task<void> EventStream::flush(std::int64_t afterMilliseconds) {
    // A delay below 1 ms, zero or negative, flushes at once without sleeping.
    if (afterMilliseconds >= 1) {
        // The clock is copied so the coroutine frame keeps it alive for the whole sleep.
        auto clock = clock_;
        const bool elapsed = co_await clock->sleep(delayOf(afterMilliseconds));
        // A sleep that did not elapse ends the task with the mode and held list untouched.
        if (!elapsed) {
            logger_->logInfo(kTag, "flushing cancelled due to CancellationError");
            co_return;
        }
    }
    flushNow();
}

void EventStream::flushNow() {
    try {
        const bool done = withStateLock([this](BufferingState& state) { flushBuffer(state); });
        if (!done) logReentry("flush", nullptr);
    } catch (...) {
        concurrency::reportFault("EventStream could not flush its buffer");
    }
}

void EventStream::flushBuffer(BufferingState& state) {
    if (!state.isBuffering) {
        // A flush while already sending changes nothing beyond this error line.
        logger_->logError(kTag, "Invalid usage of a method. The buffer has already been flushed.", {}, true);
        return;
    }
    logger_->logInfo(kTag, "Flushing EventStream's buffer.");
    // Taken out first, so the state stays whole even if a send fails half-way.
    auto held = std::exchange(state.buffer, {});
    // The mode switches before the held events go out, and they are sent while the lock is still
    // held, so an event published meanwhile by another thread waits and arrives after all of them.
    state.isBuffering = false;
    state.droppingReported = false;
    for (const Event& event : held) send(event);
}

combine::AnyPublisher<Event> EventStream::eventSubject() const {
    return eventSubject_.eraseToAnyPublisher();
}

// Relaxed order is enough: the counter orders no other data, it only counts.
std::uint64_t EventStream::droppedEventCount() const {
    return droppedCount_.load(std::memory_order_relaxed);
}

}  // namespace tvm
