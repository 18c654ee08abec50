#pragma once

#include <functional>

#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Engine/Model/Condition.hpp"
#include "PrivateSide/Engine/Resolvers/Resolver.hpp"

namespace tvm {

/// Decides a current-date-time condition: the clock, read once per `resolve()`, against a point in
/// time, a calendar day, a clock time or a weekday operand (the last three in the operand's own zone).
/// The condition's property plays no part; mismatches name the property "currentDateTime".
class CurrentDateTimeResolver final : public Resolver {
public:
    static constexpr std::string_view reportedProperty = "currentDateTime";

    CurrentDateTimeResolver(ConditionDetail condition, WallClock wallClock);

    concurrency::Task<ResolverResult> resolve() override;

private:
    ResolverResult decide() const;

    ConditionDetail condition_;
    WallClock currentTimeProvider_;
};

}  // namespace tvm
