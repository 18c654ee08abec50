#include "PrivateSide/Form/Presentation/NAFEventReporter.hpp"

#include <utility>

namespace tvm {

NAFEventReporter::NAFEventReporter(std::shared_ptr<BrevolaEventReporter> eventReporter,
                                   std::string interceptId, std::string actionId, WallClock wallClock)
    : eventReporter_(std::move(eventReporter)),
      interceptId_(std::move(interceptId)),
      actionId_(std::move(actionId)),
      wallClock_(wallClock ? std::move(wallClock) : systemWallClock()) {}

void NAFEventReporter::reportDisplay() {
    report(OperationCategory::display, {});
}

void NAFEventReporter::reportEngage() {
    report(OperationCategory::engage, {});
}

void NAFEventReporter::reportSubmit() {
    report(OperationCategory::submit, {});
}

void NAFEventReporter::reportDismiss() {
    report(OperationCategory::dismiss, {OperationCategory::engage, OperationCategory::submit});
}

void NAFEventReporter::report(OperationCategory operation, const std::set<OperationCategory>& blockers) {
    const bool accepted = reportedOperations_.withLock([&](std::set<OperationCategory>& reported) {
        if (reported.contains(operation)) return false;
        for (const auto blocker : blockers)
            if (reported.contains(blocker)) return false;
        reported.insert(operation);
        return true;
    });
    // Sent outside the lock: the hand-over starts a task of its own and may log.
    if (accepted) send(operation);
}

void NAFEventReporter::send(OperationCategory operation) {
    if (!eventReporter_) return;
    eventReporter_->report(
        ReportingEvent{operation,
                       {LocationSegment::intercept(interceptId_),
                        LocationSegment::action(LocationSegment::ActionType::nativeAppFeedback, actionId_)},
                       wallClock_().millisecondsSince1970()});
}

}  // namespace tvm
