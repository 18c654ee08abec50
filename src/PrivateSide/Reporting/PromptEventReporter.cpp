/*
 * Reports one prompt's display, engage, submit and dismiss operations to the interaction reporter,
 * each at most once. report checks and records the operation under a lock, then sends it outside
 * the lock. Dismiss is blocked once engage or submit has been recorded. Each event carries the
 * intercept's segment, then the prompt's segment, and the wall-clock time in milliseconds.
 */
#include "PrivateSide/Reporting/PromptEventReporter.hpp"

#include <utility>

namespace tvm {

PromptEventReporter::PromptEventReporter(std::shared_ptr<BrevolaEventReporter> eventReporter,
                                         std::string interceptId, LocationSegment prompt, WallClock wallClock)
    : eventReporter_(std::move(eventReporter)),
      interceptId_(std::move(interceptId)),
      prompt_(std::move(prompt)),
      wallClock_(std::move(wallClock)) {
    // The clock is checked here because send calls it for every event.
    if (!wallClock_) missingCollaborator("a prompt's reporter needs a clock");
}

void PromptEventReporter::reportDisplay() {
    report(OperationCategory::display, {});
}

void PromptEventReporter::reportEngage() {
    report(OperationCategory::engage, {});
}

void PromptEventReporter::reportSubmit() {
    report(OperationCategory::submit, {});
}

void PromptEventReporter::reportDismiss() {
    // Example: after display and then submit, a dismiss finds submit recorded, returns false and
    // sends nothing.
    report(OperationCategory::dismiss, {OperationCategory::engage, OperationCategory::submit});
}

bool PromptEventReporter::report(OperationCategory operation, const std::set<OperationCategory>& blockers) {
    // The check and the insert happen in one locked step, so two threads reporting the same
    // operation send it only once.
    const bool accepted = reportedOperations_.withLock([&](std::set<OperationCategory>& reported) {
        if (reported.contains(operation)) return false;
        for (const auto blocker : blockers)
            if (reported.contains(blocker)) return false;
        reported.insert(operation);
        return true;
    });
    // Sent outside the lock: the hand-over starts a task of its own and may log.
    if (accepted) send(operation);
    return accepted;
}

bool PromptEventReporter::hasReported(OperationCategory operation) const {
    return reportedOperations_.withLock(
        [operation](const std::set<OperationCategory>& reported) { return reported.contains(operation); });
}

void PromptEventReporter::send(OperationCategory operation) {
    // Without an event reporter the operation stays recorded as reported, but nothing is sent.
    if (!eventReporter_) return;
    eventReporter_->report(ReportingEvent{operation,
                                          {LocationSegment::intercept(interceptId_), prompt_},
                                          wallClock_().millisecondsSince1970()});
}

}  // namespace tvm
