#pragma once

#include <functional>
#include <memory>
#include <string>

#include "PrivateSide/Common/Session/SessionStorage.hpp"
#include "PrivateSide/Engine/Model/Condition.hpp"
#include "PrivateSide/Engine/Resolvers/Resolver.hpp"

namespace tvm {

/// Decides a sampling condition ("roll LTE threshold"): one roll per intercept per foreground period,
/// kept in the session storage under the intercept id and shared by every sampling condition of that
/// intercept. A roll above the threshold fails without restart.
class SamplingResolver final : public Resolver {
public:
    /// `randomProvider` draws uniformly from [0, 100) and may be called from any thread.
    SamplingResolver(std::string interceptId, ConditionDetail condition,
                     std::shared_ptr<SessionStorage> sessionStorage, std::function<double()> randomProvider);

    concurrency::Task<ResolverResult> resolve() override;

private:
    ResolverResult decide() const;

    std::string interceptId_;
    ConditionDetail condition_;
    std::shared_ptr<SessionStorage> sessionStorage_;
    std::function<double()> randomProvider_;
};

}  // namespace tvm
