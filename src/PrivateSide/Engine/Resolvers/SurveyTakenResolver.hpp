#pragma once

#include <memory>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Storage/PersistedStorage.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Engine/Model/Condition.hpp"
#include "PrivateSide/Engine/Resolvers/Resolver.hpp"
#include "PrivateSide/Engine/Resolvers/SurveyTakenParser.hpp"

namespace tvm {

/// Decides a survey-taken condition against the survey's "surveyTaken:" stamp, the day of its latest
/// showing, read afresh on each `resolve()`. An unreadable stamp is logged and counts as none.
class SurveyTakenResolver final : public Resolver {
public:
    /// `wallClock` dates the zone offset of the mismatch texts; `logger` receives the failed stamp reads.
    SurveyTakenResolver(ConditionDetail condition, std::shared_ptr<PersistedStorage> internalPersistedStorage,
                        SurveyTakenParser parser, WallClock wallClock,
                        std::shared_ptr<TovenmarkLogProtocol> logger);

    concurrency::Task<ResolverResult> resolve() override;

private:
    ResolverResult decide() const;

    ConditionDetail condition_;
    std::shared_ptr<PersistedStorage> internalPersistedStorage_;
    SurveyTakenParser conditionParser_;
    WallClock wallClock_;
    std::shared_ptr<TovenmarkLogProtocol> logger_;
};

}  // namespace tvm
