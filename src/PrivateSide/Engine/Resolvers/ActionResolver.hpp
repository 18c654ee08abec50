#pragma once

#include <functional>

#include "PrivateSide/ActionModel/VoCFeature.hpp"
#include "PrivateSide/Engine/Resolvers/Resolver.hpp"

namespace tvm {

/// Shows an action node's action and translates what the feedback feature answers: presented is a
/// terminal success, nothing presented a blocked display that asks for a restart, a missing or
/// mismatched definition an invalid node.
class ActionResolver final : public Resolver {
public:
    /// Starts the display (the factory binds the feature operation of the node's action type).
    using Display = std::function<concurrency::Task<DisplayResult>()>;

    explicit ActionResolver(Display display);

    concurrency::Task<ResolverResult> resolve() override;

private:
    Display display_;
};

}  // namespace tvm
