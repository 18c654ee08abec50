/*
 * Turns the host's reports into events: each method reads the wall clock once, builds one event
 * and publishes it to the shared stream before returning.
 */
#include "PrivateSide/Core/EventReporter.hpp"

#include "PrivateSide/Common/Events/ButtonTapEvent.hpp"
#include "PrivateSide/Common/Events/CustomEvent.hpp"
#include "PrivateSide/Common/Events/ScreenChangeEvent.hpp"
#include "platform/foundation/Date.hpp"

namespace tvm {
EventReporter::EventReporter(std::shared_ptr<EventStreaming> eventStream, WallClock wallClock)
    : eventStream_(std::move(eventStream)), wallClock_(std::move(wallClock)) {}

void EventReporter::reportScreenChange(const std::vector<TovenmarkScreen>& screens,
                                       ScreenChangeType changeType) {
    // The screens keep their given order in the hierarchy, and an empty list publishes an event
    // with an empty hierarchy.
    ScreenChangeEvent event;
    event.timestamp = nowMilliseconds();
    event.screenHierarchy.reserve(screens.size());
    for (const auto& screen : screens) {
        event.screenHierarchy.push_back(ScreenHierarchyElement{screen.screenName(), screen.screenType()});
    }
    event.changeType = changeType;
    event.detectionType = DetectionType::manual;
    eventStream_->publish(event);
}

void EventReporter::reportEvent(const std::string& name) {
    // The event is keyed with the fixed custom-event key, and the host's name travels as given.
    eventStream_->publish(CustomEvent{std::string(CustomEvent::customEventKey), nowMilliseconds(), name});
}

void EventReporter::reportButtonTap(const std::string& buttonIdentifier) {
    eventStream_->publish(ButtonTapEvent{nowMilliseconds(), buttonIdentifier, DetectionType::manual});
}

}  // namespace tvm
