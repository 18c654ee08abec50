#pragma once

#include <memory>
#include <string>

#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"
#include "PrivateSide/Reporting/ReportingEvent.hpp"

namespace tvm {

/// The interaction reports of one web survey: display, engage and dismiss, each at most once, with the
/// intercept's segment and the survey's action segment. Main thread only.
class BTSEventReporter {
public:
    BTSEventReporter(std::string btsId, std::string interceptId,
                     std::shared_ptr<BrevolaEventReporter> eventReporter, WallClock wallClock);

    const std::string& btsId() const { return btsId_; }
    const std::string& interceptId() const { return interceptId_; }

    bool hasReportedDisplay() const { return hasReportedDisplay_; }
    bool hasReportedEngage() const { return hasReportedEngage_; }
    bool hasReportedDismiss() const { return hasReportedDismiss_; }

    /// Marks the operation reported, then sends it, unless it was reported before; answers whether it
    /// was sent now. Only display, engage and dismiss are reported for a web survey.
    bool reportDisplayOnce();
    bool reportEngageOnce();
    bool reportDismissOnce();

    /// Sends one event with `operation`, the intercept's segment, then the survey's, and the time in
    /// milliseconds; the interaction reporter sends it in a task of its own.
    void report(OperationCategory operation);

private:
    std::string btsId_;
    std::string interceptId_;
    std::shared_ptr<BrevolaEventReporter> eventReporter_;
    WallClock wallClock_;
    bool hasReportedDisplay_ = false;
    bool hasReportedEngage_ = false;
    bool hasReportedDismiss_ = false;
};

}  // namespace tvm
