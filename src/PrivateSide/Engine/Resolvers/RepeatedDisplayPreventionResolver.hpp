#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Storage/PersistedStorage.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Engine/Model/Condition.hpp"
#include "PrivateSide/Engine/Resolvers/Resolver.hpp"

namespace tvm {

/// Decides "millisecondsSince:lastInterceptImpression:<interceptId> GT threshold": passes when more than
/// the threshold has gone by since that intercept (any intercept, not only the one under evaluation)
/// was last shown, or when it never was. Too little time fails without restart.
class RepeatedDisplayPreventionResolver final : public Resolver {
public:
    static constexpr std::string_view propertyPrefix = "millisecondsSince:lastInterceptImpression:";

    /// `logger` receives the failed stamp reads.
    RepeatedDisplayPreventionResolver(ConditionDetail condition,
                                      std::shared_ptr<PersistedStorage> internalPersistedStorage,
                                      WallClock wallClock, std::shared_ptr<TovenmarkLogProtocol> logger);

    concurrency::Task<ResolverResult> resolve() override;

private:
    ResolverResult decide() const;

    ConditionDetail condition_;
    std::shared_ptr<PersistedStorage> internalPersistedStorage_;
    WallClock currentTimeProvider_;
    std::shared_ptr<TovenmarkLogProtocol> logger_;
};

}  // namespace tvm
