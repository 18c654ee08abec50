#pragma once

#include <memory>
#include <string>

#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"
#include "PrivateSide/Reporting/PromptEventReporter.hpp"

namespace tvm {

/// The prompt reporter of one web survey: its events carry the survey's action segment. Only display,
/// engage and dismiss are reported for a web survey.
class BTSEventReporter final : public PromptEventReporter {
public:
    BTSEventReporter(std::string btsId, std::string interceptId,
                     std::shared_ptr<BrevolaEventReporter> eventReporter, WallClock wallClock);

    const std::string& btsId() const { return btsId_; }

    bool hasReportedDisplay() const { return hasReported(OperationCategory::display); }
    bool hasReportedEngage() const { return hasReported(OperationCategory::engage); }
    bool hasReportedDismiss() const { return hasReported(OperationCategory::dismiss); }

    /// Marks the operation reported, then sends it, unless it was reported before; answers whether it
    /// was sent now. A survey's dismiss is not blocked here: the close button sends it only before a tap.
    bool reportDisplayOnce() { return report(OperationCategory::display, {}); }
    bool reportEngageOnce() { return report(OperationCategory::engage, {}); }
    bool reportDismissOnce() { return report(OperationCategory::dismiss, {}); }

private:
    std::string btsId_;
};

}  // namespace tvm
