/*
 * Turns each button identifier it is handed into an automatically detected tap event on the event
 * stream, stamped with the wall clock's time in milliseconds since 1970.
 */
#include "PrivateSide/Core/Detectors/ButtonTapDetector.hpp"

#include "PrivateSide/Common/Events/ButtonTapEvent.hpp"

namespace tvm {

ButtonTapDetectorImpl::ButtonTapDetectorImpl(std::shared_ptr<EventStreaming> eventStream,
                                             WallClock currentTime)
    : eventStream_(std::move(eventStream)), currentTime_(std::move(currentTime)) {}

void ButtonTapDetectorImpl::handleButtonTap(const std::string& identifier) {
    // The clock is read on each tap, so every event carries its own handling time.
    const auto now = currentTime_();
    eventStream_->publish(ButtonTapEvent{now.millisecondsSince1970(), identifier, DetectionType::automatic});
}

}  // namespace tvm
