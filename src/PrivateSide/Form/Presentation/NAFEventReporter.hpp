#pragma once

#include <memory>
#include <string>

#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"
#include "PrivateSide/Reporting/PromptEventReporter.hpp"

namespace tvm {

/// The prompt reporter of one display of a form (native or legacy-format): its events carry the action's
/// segment as a native-app-feedback action.
class NAFEventReporter final : public PromptEventReporter {
public:
    NAFEventReporter(std::shared_ptr<BrevolaEventReporter> eventReporter, std::string interceptId,
                     std::string actionId, WallClock wallClock);
};

}  // namespace tvm
