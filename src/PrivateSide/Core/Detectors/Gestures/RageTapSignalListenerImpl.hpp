#pragma once

#include <memory>

#include "PrivateSide/Common/EventStream/EventStreaming.hpp"
#include "PrivateSide/Core/Detectors/RageTapSignalListener.hpp"
#include "platform/combine/AnyCancellable.hpp"
#include "platform/concurrency/CriticalSection.hpp"

namespace tvm {

/// Publishes a `RageTapSignalEvent` for every quadruple tap, with its last touch. Hold it by
/// `std::shared_ptr`: its subscription refers to it weakly, so releasing it stops the publishing.
class RageTapSignalListenerImpl final : public RageTapSignalListener,
                                        public std::enable_shared_from_this<RageTapSignalListenerImpl> {
public:
    /// `eventStream` null: the process-wide stream.
    explicit RageTapSignalListenerImpl(std::shared_ptr<EventStreaming> eventStream);

    /// Replaces (and so cancels) a previous subscription.
    void start(const combine::AnyPublisher<GestureEvent>& gestures) override;

private:
    concurrency::CriticalSection<combine::AnyCancellable> recognizedGestureSubscription_;
    std::shared_ptr<EventStreaming> eventStream_;
};

}  // namespace tvm
