#pragma once

#include <memory>
#include <set>
#include <string>

#include "PrivateSide/Actions/ActionPresenters.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"
#include "PrivateSide/Reporting/ReportingEvent.hpp"
#include "platform/concurrency/CriticalSection.hpp"

namespace tvm {

/// The interaction reports of one display of a form (native or legacy-format): each operation is sent
/// at most once, and dismiss not at all once engage or submit was. Every event carries the intercept's
/// segment and the action's (as a native-app-feedback action). Callable from any thread.
class NAFEventReporter final : public NAFEventReporting {
public:
    NAFEventReporter(std::shared_ptr<BrevolaEventReporter> eventReporter, std::string interceptId,
                     std::string actionId, WallClock wallClock = systemWallClock());

    void reportDisplay() override;
    void reportEngage() override;
    void reportSubmit() override;
    void reportDismiss() override;

    /// Sends `operation` unless it, or any of `blockers`, was already reported for this display. It
    /// counts as reported from then on, whether or not the event reaches the service.
    void report(OperationCategory operation, const std::set<OperationCategory>& blockers);

private:
    void send(OperationCategory operation);

    std::shared_ptr<BrevolaEventReporter> eventReporter_;
    std::string interceptId_;
    std::string actionId_;
    WallClock wallClock_;
    concurrency::CriticalSection<std::set<OperationCategory>> reportedOperations_;
};

}  // namespace tvm
