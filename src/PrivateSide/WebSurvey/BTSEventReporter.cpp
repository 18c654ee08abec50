/*
 * Creates a survey's prompt reporter. The base class gets the intercept id and a
 * `bigTovenmarkSurvey` action segment built from the survey id.
 */
#include "PrivateSide/WebSurvey/BTSEventReporter.hpp"

#include <utility>

namespace tvm {

// The base is initialised first, so `btsId` is copied into the segment before it is moved into
// `btsId_`.
BTSEventReporter::BTSEventReporter(std::string btsId, std::string interceptId,
                                   std::shared_ptr<BrevolaEventReporter> eventReporter, WallClock wallClock)
    : PromptEventReporter(std::move(eventReporter), std::move(interceptId),
                          LocationSegment::action(LocationSegment::ActionType::bigTovenmarkSurvey, btsId),
                          std::move(wallClock)),
      btsId_(std::move(btsId)) {}

}  // namespace tvm
