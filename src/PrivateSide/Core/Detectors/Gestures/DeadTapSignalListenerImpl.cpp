/*
 * Checks every single tap for a dead tap. The current analyzer compares the window's content, and
 * a `DeadTapSignalEvent` is published only when the result is `Equal`. Errors are logged, and any
 * other result publishes nothing. `start` stores the analyzer, then swaps in a new subscription.
 * Because the subscription and every completion reach the listener weakly, results that arrive
 * after it is released publish nothing.
 */
#include "PrivateSide/Core/Detectors/Gestures/DeadTapSignalListenerImpl.hpp"

#include <optional>
#include <string>
#include <utility>

#include "PrivateSide/Common/EventStream/EventStream.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Core/Detectors/Gestures/ListenerSubscription.hpp"

namespace tvm {

DeadTapSignalListenerImpl::DeadTapSignalListenerImpl(std::shared_ptr<EventStreaming> eventStream,
                                                     std::shared_ptr<TovenmarkLogProtocol> logger)
    : eventStream_(std::move(eventStream)), logger_(std::move(logger)) {}

void DeadTapSignalListenerImpl::start(const combine::AnyPublisher<GestureEvent>& gestures,
                                      std::shared_ptr<ViewAnalyzer> viewAnalyzer) {
    // The analyzer is stored before subscribing, so the first tap of this subscription already
    // uses it.
    viewAnalyzerStorage_.set(std::move(viewAnalyzer));
    auto taps = gestures.compactMap([](const GestureEvent& gesture) -> std::optional<TouchData> {
        const auto* tap = std::get_if<GestureEvent::Tap>(&gesture.value);
        return tap != nullptr ? std::optional<TouchData>(tap->touchData) : std::nullopt;
    });
    std::weak_ptr<DeadTapSignalListenerImpl> weakSelf = weak_from_this();
    auto subscription = taps.sink([weakSelf](const TouchData& touchData) {
        if (auto self = weakSelf.lock()) self->handleTap(touchData);
    });
    replaceSubscription(triggeringGestureSubscription_, std::move(subscription));
}

void DeadTapSignalListenerImpl::handleTap(const TouchData& touchData) {
    const auto analyzer = viewAnalyzerStorage_.get();
    // With no analyzer, which happens when the orchestrator had no provider, taps are ignored.
    if (!analyzer) return;
    std::weak_ptr<DeadTapSignalListenerImpl> weakSelf = weak_from_this();
    auto logger = logger_;
    // The completion captures the tap by value. Overlapping analyses therefore each report their
    // own tap.
    analyzer->analyze([weakSelf, logger, touchData](const ViewAnalyzer::ComparisonResult& result) {
        handleComparisonResult(weakSelf, *logger, result, touchData);
    });
}

void DeadTapSignalListenerImpl::handleComparisonResult(
    const std::weak_ptr<DeadTapSignalListenerImpl>& listener, TovenmarkLogProtocol& logger,
    const ViewAnalyzer::ComparisonResult& result, const TouchData& touchData) {
    if (const auto* error = std::get_if<ViewAnalyzer::Error>(&result)) {
        logger.logError(LogTag::signal, "Error during analysis: " + error->message, {}, true);
        return;
    }
    if (!std::holds_alternative<ViewAnalyzer::Equal>(result)) return;  // the window changed
    if (const auto self = listener.lock()) {
        // The event carries the tap's time and point, not the time the analysis finished.
        self->eventStream_->publish(DeadTapSignalEvent{touchData.timestamp, makeTarget(touchData)});
    }
}

}  // namespace tvm
