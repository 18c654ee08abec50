#pragma once

#include <memory>
#include <set>
#include <string>

#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"
#include "PrivateSide/Reporting/ReportingEvent.hpp"
#include "platform/concurrency/CriticalSection.hpp"

namespace tvm {

/// The interaction reports of one shown prompt: a native alert, a native form, a web survey or a
/// legacy-format form. The feedback feature makes one per display and hands it to the prompt's presenter;
/// the presenter and the prompt's screens report through it.
class PromptEventReporting {
public:
    virtual ~PromptEventReporting() = default;
    virtual void reportDisplay() = 0;
    virtual void reportEngage() = 0;
    virtual void reportSubmit() = 0;
    /// Not sent once engage or submit was: the user did not leave the prompt untouched.
    virtual void reportDismiss() = 0;
};

/// Sends each operation of one prompt at most once, with the intercept's segment then the prompt's, dated
/// by `wallClock` in milliseconds, through the interaction reporter. Callable from any thread.
class PromptEventReporter : public PromptEventReporting {
public:
    PromptEventReporter(std::shared_ptr<BrevolaEventReporter> eventReporter, std::string interceptId,
                        LocationSegment prompt, WallClock wallClock);

    void reportDisplay() override;
    void reportEngage() override;
    void reportSubmit() override;
    void reportDismiss() override;

    /// Sends `operation` unless it, or any of `blockers`, was already reported for this prompt; answers
    /// whether it was sent now. It counts as reported from then on, whether or not it reaches the service.
    bool report(OperationCategory operation, const std::set<OperationCategory>& blockers);
    bool hasReported(OperationCategory operation) const;

    const std::string& interceptId() const noexcept { return interceptId_; }

private:
    void send(OperationCategory operation);

    std::shared_ptr<BrevolaEventReporter> eventReporter_;
    std::string interceptId_;
    LocationSegment prompt_;
    WallClock wallClock_;
    concurrency::CriticalSection<std::set<OperationCategory>> reportedOperations_;
};

}  // namespace tvm
