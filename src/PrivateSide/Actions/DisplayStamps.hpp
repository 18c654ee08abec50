#pragma once

#include <functional>
#include <memory>
#include <string>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Storage/PersistedStorage.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"

namespace tvm {

/// The display stamps that the repeated-display and survey-taken conditions read: the current date
/// under "lastInterceptImpression:" + intercept id and "surveyTaken:" + survey id in the framework's
/// internal storage, each overwriting the previous one. A failed write is logged and otherwise ignored.
class DisplayStamps {
public:
    using Now = WallClock;

    DisplayStamps(std::shared_ptr<PersistedStorage> internalStorage,
                  std::shared_ptr<TovenmarkLogProtocol> logger, WallClock now);

    void stampImpression(const std::string& interceptId) const;
    void stampSurveyTaken(const std::string& surveyId) const;

private:
    void stamp(const std::string& key) const;

    std::shared_ptr<PersistedStorage> internalStorage_;
    std::shared_ptr<TovenmarkLogProtocol> logger_;
    Now now_;
};

}  // namespace tvm
