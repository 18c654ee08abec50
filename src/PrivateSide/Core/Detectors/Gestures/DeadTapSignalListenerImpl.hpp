#pragma once

#include <memory>

#include "PrivateSide/Common/EventStream/EventStreaming.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Core/Detectors/DeadTapSignalListener.hpp"
#include "PrivateSide/Core/Detectors/ViewAnalyzer.hpp"
#include "platform/combine/AnyCancellable.hpp"
#include "platform/concurrency/CriticalSection.hpp"

namespace tvm {

/// Starts a view analysis for every single tap and publishes a `DeadTapSignalEvent`, with the tap's time
/// and point, when the window did not change. Analyses may overlap. Hold it by `std::shared_ptr`: its
/// subscription and the analyses' completions refer to it weakly. Main thread.
class DeadTapSignalListenerImpl final : public DeadTapSignalListener,
                                        public std::enable_shared_from_this<DeadTapSignalListenerImpl> {
public:
    DeadTapSignalListenerImpl(std::shared_ptr<EventStreaming> eventStream,
                              std::shared_ptr<TovenmarkLogProtocol> logger);

    /// Replaces the analyzer and (so cancelling it) a previous subscription.
    void start(const combine::AnyPublisher<GestureEvent>& gestures,
               std::shared_ptr<ViewAnalyzer> viewAnalyzer) override;

private:
    void handleTap(const TouchData& touchData);
    /// A failed analysis is logged also when the listener is gone, so it takes its logger on its own.
    static void handleComparisonResult(const std::weak_ptr<DeadTapSignalListenerImpl>& listener,
                                       TovenmarkLogProtocol& logger,
                                       const ViewAnalyzer::ComparisonResult& result,
                                       const TouchData& touchData);

    concurrency::CriticalSection<combine::AnyCancellable> triggeringGestureSubscription_;
    concurrency::CriticalSection<std::shared_ptr<ViewAnalyzer>> viewAnalyzerStorage_;
    std::shared_ptr<EventStreaming> eventStream_;
    std::shared_ptr<TovenmarkLogProtocol> logger_;
};

}  // namespace tvm
