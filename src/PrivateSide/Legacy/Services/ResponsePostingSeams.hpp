#pragma once

#include <string>

namespace tvm {

/// Where a survey is stamped as taken (the legacy properties' "Tovenmark_TST_" + survey id record).
/// Callable from any thread.
class SurveyTakenStamping {
public:
    virtual ~SurveyTakenStamping() = default;
    virtual void setSurveyTaken(const std::string& surveyId) = 0;
};

}  // namespace tvm
