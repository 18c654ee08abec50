/*
 * Connects the shared appearance capture to the event stream. The source type starts the
 * process-wide capture with its logger. The detector turns each reported change into one
 * automatically detected ScreenChangeEvent with a single-element screen hierarchy, stamped with
 * the wall clock's milliseconds since 1970 at the moment the change is handled.
 */
#include "PrivateSide/Core/Detectors/ScreenChangeDetector.hpp"

#include "PrivateSide/Common/Events/ScreenChangeEvent.hpp"

namespace tvm {

void UIViewControllerSourceType::startTracking(const NavigationTrackingOptions& options,
                                               ScreenChangeHandler handler) {
    // The logger is dereferenced unchecked, so the source must be built with a non-null one.
    tvm::startTracking(options, std::move(handler), *logger_);
}

ScreenChangeDetectorImpl::ScreenChangeDetectorImpl(
    std::shared_ptr<ScreenDetectableViewController> screenChangeSourceType,
    std::shared_ptr<EventStreaming> eventStream, WallClock currentTime,
    std::shared_ptr<TovenmarkLogProtocol> logger)
    : screenChangeSourceType_(std::move(screenChangeSourceType)),
      eventStream_(std::move(eventStream)),
      currentTime_(std::move(currentTime)),
      logger_(std::move(logger)) {
    logger_->logLifecycle(false, __FILE__);
}

void ScreenChangeDetectorImpl::handleScreenChange(const std::string& screenName,
                                                  const std::string& screenType,
                                                  ScreenChangeType changeType) {
    const auto now = currentTime_();
    eventStream_->publish(ScreenChangeEvent{now.millisecondsSince1970(),
                                            {ScreenHierarchyElement{screenName, screenType}},
                                            changeType,
                                            DetectionType::automatic});
}

}  // namespace tvm
