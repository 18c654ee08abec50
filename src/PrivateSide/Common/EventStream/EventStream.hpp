#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "PrivateSide/Common/EventStream/EventStreaming.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "platform/combine/PassthroughSubject.hpp"
#include "platform/concurrency/CriticalSection.hpp"

namespace tvm {

/// The process-wide event bus. It starts holding events (the framework is not ready before its first
/// successful start-up run) and holds them again after every move to the background, until the
/// orchestrator flushes it; in between it sends each event at once. It keeps no history.
///
/// One non-recursive lock guards the mode and the held list, and subscribers run under it, on the
/// publishing thread: the order subscribers see is the order publishers took the lock, and held events
/// always come before anything published after the flush. A subscriber that calls back into the stream
/// (which would deadlock on the lock) is refused with an error line instead.
///
/// The held list is bounded (`bufferCapacity`, 1,000 by default): when it is full the oldest event is
/// dropped, counted, and the first drop of each holding period writes one error line, so a start-up
/// that keeps failing cannot grow memory for the life of the process.
class EventStream final : public EventStreaming {
public:
    static constexpr std::size_t defaultBufferCapacity = 1000;

    explicit EventStream(std::shared_ptr<TovenmarkLogProtocol> logger,
                         std::shared_ptr<concurrency::Clock> clock,
                         std::size_t bufferCapacity = defaultBufferCapacity);

    /// The process-wide stream, on the shared logger; created on first use, never destroyed.
    static std::shared_ptr<EventStream> shared();

    void publish(const Event& event) override;
    void startBuffering() override;
    /// The stream must outlive the returned task (the shared one always does).
    concurrency::Task<void> flush(std::int64_t afterMilliseconds) override;
    combine::AnyPublisher<Event> eventSubject() const override;

    /// Events dropped because the held list was full, since the stream was created.
    std::uint64_t droppedEventCount() const;

private:
    struct BufferingState {
        bool isBuffering = true;
        std::deque<Event> buffer;  // oldest first
        bool droppingReported = false;
    };

    /// Runs `function` with the lock held; false, without running it, when this thread already holds
    /// the lock (a subscriber calling back into the stream).
    template <typename Function>
    bool withStateLock(Function&& function);

    void flushNow();
    void flushBuffer(BufferingState& state);               // lock held
    void hold(BufferingState& state, const Event& event);  // lock held
    void send(const Event& event);                         // lock held
    void logEventLine(std::string_view message, const Event& event);
    void logReentry(std::string_view operation, const Event* event);

    std::shared_ptr<TovenmarkLogProtocol> logger_;
    combine::PassthroughSubject<Event> eventSubject_;
    concurrency::CriticalSection<BufferingState> bufferingState_;
    std::shared_ptr<concurrency::Clock> clock_;
    std::size_t bufferCapacity_;
    std::atomic<std::uint64_t> droppedCount_{0};  // outside the lock: readable from a subscriber too
};

}  // namespace tvm
