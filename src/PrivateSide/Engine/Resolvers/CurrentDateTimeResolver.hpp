#pragma once

#include <functional>

#include "PrivateSide/Engine/Model/Condition.hpp"
#include "PrivateSide/Engine/Resolvers/Resolver.hpp"
#include "platform/foundation/Date.hpp"

namespace tvm {

/// Decides a current-date-time condition: the clock, read once per `resolve()`, against a point in
/// time, a calendar day, a clock time or a weekday operand (the last three in the operand's own zone).
/// The condition's property plays no part; mismatches name the property "currentDateTime".
class CurrentDateTimeResolver final : public Resolver {
public:
    static constexpr std::string_view reportedProperty = "currentDateTime";

    /// An empty `timeProvider` reads `foundation::Date::now()`.
    CurrentDateTimeResolver(ConditionDetail condition, std::function<foundation::Date()> timeProvider);

    concurrency::Task<ResolverResult> resolve() override;

private:
    ResolverResult decide() const;

    ConditionDetail condition_;
    std::function<foundation::Date()> currentTimeProvider_;
};

}  // namespace tvm
