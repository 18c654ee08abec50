#pragma once

#include <cstdint>
#include <optional>

#include "PrivateSide/Common/Events/Event.hpp"
#include "PrivateSide/Common/Events/EventKey.hpp"
#include "platform/combine/Publisher.hpp"
#include "platform/concurrency/Task.hpp"

namespace tvm {

/// The one bus between the producers of events (the event reporter, the detectors) and their consumers
/// (the waiting resolvers, the stream reporters). Subscribers are called synchronously on the
/// publishing thread; they must not block and must not publish into the stream that is calling them.
class EventStreaming {
public:
    virtual ~EventStreaming() = default;

    /// Sends `event` to the current subscribers, or holds it while the stream is buffering.
    virtual void publish(const Event& event) = 0;

    /// Holds events from now on until the next flush.
    virtual void startBuffering() = 0;

    /// After `afterMilliseconds` (at once when less than 1), sends the held events in order and goes to
    /// sending at once. A cancelled wait leaves everything as it was.
    virtual concurrency::Task<void> flush(std::int64_t afterMilliseconds) = 0;

    /// Every event sent from now on, of every kind (consumers filter themselves).
    virtual combine::AnyPublisher<Event> eventSubject() const = 0;

    /// The events of kind `T` only, as `T`, in the order sent.
    template <EventKind T>
    combine::AnyPublisher<T> events(EventKey<T> /*key*/) const {
        auto pick = [](const Event& event) -> std::optional<T> {
            if (const T* typed = std::get_if<T>(&event)) return *typed;
            return std::nullopt;
        };
        return eventSubject().compactMap(std::move(pick));
    }
};

}  // namespace tvm
