/*
 * Builds a `PromptEventReporter` whose location is a native-app-feedback action with the given
 * action id. The reporter, intercept id and clock are passed through unchanged.
 */
#include "PrivateSide/Form/Presentation/NAFEventReporter.hpp"

#include <utility>

namespace tvm {

NAFEventReporter::NAFEventReporter(std::shared_ptr<BrevolaEventReporter> eventReporter,
                                   std::string interceptId, std::string actionId, WallClock wallClock)
    : PromptEventReporter(
          std::move(eventReporter), std::move(interceptId),
          LocationSegment::action(LocationSegment::ActionType::nativeAppFeedback, std::move(actionId)),
          std::move(wallClock)) {}

}  // namespace tvm
