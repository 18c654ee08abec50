/*
 * Builds the two stream reporters and their transforms. Each factory pairs a named
 * `StreamEventReporter` with a function that turns a screen change or a button tap into a
 * `ReportingEvent`, stamped by the given wall clock when the transform runs.
 */
#include "PrivateSide/Reporting/StreamEventReporter.hpp"

namespace tvm {

std::function<std::optional<ReportingEvent>(const ScreenChangeEvent&)> makeScreenChangeReportingEvent(
    std::shared_ptr<TovenmarkLogProtocol> logger, WallClock wallClock) {
    return [logger = std::move(logger), wallClock = std::move(wallClock)](
               const ScreenChangeEvent& event) -> std::optional<ReportingEvent> {
        // A disappearance is dropped silently, with no log line.
        if (event.changeType == ScreenChangeType::disappear) return std::nullopt;
        if (event.screenHierarchy.empty()) {
            logger->logError(LogTag::reporting, "Screen hierarchy is empty. Nothing to report.", {}, true);
            return std::nullopt;
        }
        ReportingEvent report;
        report.operation = OperationCategory::display;
        // There is one screen segment per hierarchy element, in hierarchy order. For example,
        // [Home, Settings] gives `appElement(Screen, "Home")` followed by `appElement(Screen,
        // "Settings")`.
        report.segments.reserve(event.screenHierarchy.size());
        for (const auto& element : event.screenHierarchy) {
            report.segments.push_back(
                LocationSegment::appElement(LocationSegment::AppElementType::screen, element.screenName));
        }
        // The time is read when the transform runs, not taken from the event.
        report.timestamp = wallClock().millisecondsSince1970();
        return report;
    };
}

std::function<std::optional<ReportingEvent>(const ButtonTapEvent&)> makeButtonTapReportingEvent(
    WallClock wallClock) {
    return [wallClock = std::move(wallClock)](const ButtonTapEvent& event) -> std::optional<ReportingEvent> {
        // Every tap yields an event, and the button identifier is passed on as it is, even when
        // empty.
        return ReportingEvent{
            OperationCategory::engage,
            {LocationSegment::appElement(LocationSegment::AppElementType::button, event.buttonIdentifier)},
            wallClock().millisecondsSince1970()};
    };
}

std::shared_ptr<StreamEventReporter<ScreenChangeEvent>> makeScreenChangeReporter(
    std::shared_ptr<BrevolaEventReporter> eventReporter, std::shared_ptr<EventStreaming> eventStream,
    std::shared_ptr<TovenmarkLogProtocol> logger, WallClock wallClock) {
    auto transform = makeScreenChangeReportingEvent(logger, std::move(wallClock));
    return std::make_shared<StreamEventReporter<ScreenChangeEvent>>(
        "ScreenChangeReporter", std::move(transform), std::move(eventReporter), std::move(eventStream),
        std::move(logger));
}

std::shared_ptr<StreamEventReporter<ButtonTapEvent>> makeButtonTapReporter(
    std::shared_ptr<BrevolaEventReporter> eventReporter, std::shared_ptr<EventStreaming> eventStream,
    std::shared_ptr<TovenmarkLogProtocol> logger, WallClock wallClock) {
    return std::make_shared<StreamEventReporter<ButtonTapEvent>>(
        "ButtonTapReporter", makeButtonTapReportingEvent(std::move(wallClock)), std::move(eventReporter),
        std::move(eventStream), std::move(logger));
}

}  // namespace tvm
