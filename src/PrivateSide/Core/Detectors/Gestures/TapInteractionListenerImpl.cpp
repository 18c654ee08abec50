/*
 * Turns single taps from the gesture stream into `TapInteractionEvent`s on the event stream. The
 * sink reaches the listener weakly, and each `start` replaces the previous subscription through
 * `replaceSubscription`.
 */
#include "PrivateSide/Core/Detectors/Gestures/TapInteractionListenerImpl.hpp"

#include <optional>
#include <utility>

#include "PrivateSide/Common/EventStream/EventStream.hpp"
#include "PrivateSide/Core/Detectors/Gestures/ListenerSubscription.hpp"

namespace tvm {

TapInteractionListenerImpl::TapInteractionListenerImpl(std::shared_ptr<EventStreaming> eventStream)
    : eventStream_(std::move(eventStream)) {}

void TapInteractionListenerImpl::start(const combine::AnyPublisher<GestureEvent>& gestures) {
    auto interactions =
        gestures.compactMap([](const GestureEvent& gesture) -> std::optional<TapInteractionEvent> {
            const auto* tap = std::get_if<GestureEvent::Tap>(&gesture.value);
            // Quadruple taps and the other variants are dropped, so rage taps never produce
            // interactions.
            if (tap == nullptr) return std::nullopt;
            return TapInteractionEvent{tap->touchData.timestamp, makeTarget(tap->touchData)};
        });
    std::weak_ptr<TapInteractionListenerImpl> weakSelf = weak_from_this();
    auto subscription = interactions.sink([weakSelf](const TapInteractionEvent& event) {
        // Once the listener is released, the sink still receives taps but publishes nothing.
        if (auto self = weakSelf.lock()) self->eventStream_->publish(event);
    });
    replaceSubscription(recognizedGestureSubscription_, std::move(subscription));
}

}  // namespace tvm
