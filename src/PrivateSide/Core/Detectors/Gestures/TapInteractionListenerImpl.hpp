#pragma once

#include <memory>

#include "PrivateSide/Common/EventStream/EventStreaming.hpp"
#include "PrivateSide/Core/Detectors/TapInteractionListener.hpp"
#include "platform/combine/AnyCancellable.hpp"
#include "platform/concurrency/CriticalSection.hpp"

namespace tvm {

/// Publishes a `TapInteractionEvent` for every single tap. Hold it by `std::shared_ptr`: its subscription
/// refers to it weakly, so releasing it stops the publishing.
class TapInteractionListenerImpl final : public TapInteractionListener,
                                         public std::enable_shared_from_this<TapInteractionListenerImpl> {
public:
    /// `eventStream` null: the process-wide stream.
    explicit TapInteractionListenerImpl(std::shared_ptr<EventStreaming> eventStream);

    /// Replaces (and so cancels) a previous subscription.
    void start(const combine::AnyPublisher<GestureEvent>& gestures) override;

private:
    concurrency::CriticalSection<combine::AnyCancellable> recognizedGestureSubscription_;
    std::shared_ptr<EventStreaming> eventStream_;
};

}  // namespace tvm
