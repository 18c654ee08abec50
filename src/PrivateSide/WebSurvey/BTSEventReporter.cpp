#include "PrivateSide/WebSurvey/BTSEventReporter.hpp"

#include <utility>

namespace tvm {

BTSEventReporter::BTSEventReporter(std::string btsId, std::string interceptId,
                                   std::shared_ptr<BrevolaEventReporter> eventReporter, WallClock wallClock)
    : btsId_(std::move(btsId)),
      interceptId_(std::move(interceptId)),
      eventReporter_(std::move(eventReporter)),
      wallClock_(wallClock ? std::move(wallClock) : systemWallClock()) {}

namespace {

bool once(bool& flag, BTSEventReporter& reporter, OperationCategory operation) {
    if (flag) return false;
    flag = true;  // set first: a report never goes twice, whatever happens while it is sent
    reporter.report(operation);
    return true;
}

}  // namespace

bool BTSEventReporter::reportDisplayOnce() {
    return once(hasReportedDisplay_, *this, OperationCategory::display);
}

bool BTSEventReporter::reportEngageOnce() {
    return once(hasReportedEngage_, *this, OperationCategory::engage);
}

bool BTSEventReporter::reportDismissOnce() {
    return once(hasReportedDismiss_, *this, OperationCategory::dismiss);
}

void BTSEventReporter::report(OperationCategory operation) {
    if (!eventReporter_) return;
    const auto timestamp = wallClock_().millisecondsSince1970();
    eventReporter_->report(
        ReportingEvent{operation,
                       {LocationSegment::intercept(interceptId_),
                        LocationSegment::action(LocationSegment::ActionType::bigTovenmarkSurvey, btsId_)},
                       timestamp});
}

}  // namespace tvm
