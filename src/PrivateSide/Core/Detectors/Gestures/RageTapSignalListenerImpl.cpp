/*
 * Turns quadruple taps from the gesture stream into `RageTapSignalEvent`s on the event stream. The
 * sink reaches the listener weakly, and each `start` replaces the previous subscription through
 * `replaceSubscription`.
 */
#include "PrivateSide/Core/Detectors/Gestures/RageTapSignalListenerImpl.hpp"

#include <optional>
#include <utility>

#include "PrivateSide/Common/EventStream/EventStream.hpp"
#include "PrivateSide/Core/Detectors/Gestures/ListenerSubscription.hpp"

namespace tvm {

RageTapSignalListenerImpl::RageTapSignalListenerImpl(std::shared_ptr<EventStreaming> eventStream)
    : eventStream_(std::move(eventStream)) {}

void RageTapSignalListenerImpl::start(const combine::AnyPublisher<GestureEvent>& gestures) {
    auto signals = gestures.compactMap([](const GestureEvent& gesture) -> std::optional<RageTapSignalEvent> {
        const auto* taps = std::get_if<GestureEvent::QuadrupleTap>(&gesture.value);
        // Single taps and the other variants are dropped.
        if (taps == nullptr) return std::nullopt;
        // The event takes the time and point of the sequence's last touch, with the point narrowed
        // to float.
        return RageTapSignalEvent{taps->lastTouchData.timestamp, makeTarget(taps->lastTouchData)};
    });
    std::weak_ptr<RageTapSignalListenerImpl> weakSelf = weak_from_this();
    auto subscription = signals.sink([weakSelf](const RageTapSignalEvent& event) {
        if (auto self = weakSelf.lock()) self->eventStream_->publish(event);
    });
    replaceSubscription(recognizedGestureSubscription_, std::move(subscription));
}

}  // namespace tvm
