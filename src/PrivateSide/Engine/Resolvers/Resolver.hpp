#pragma once

#include "PrivateSide/Engine/Model/Outcomes.hpp"
#include "platform/concurrency/Task.hpp"

namespace tvm {

/// Decides one node of one evaluation. Made for the node when it is admitted and dropped after its one
/// `resolve()`; answers outcomes as values and never throws. Cancelling the awaiting task ends a wait.
class Resolver {
public:
    virtual ~Resolver() = default;
    virtual concurrency::Task<ResolverResult> resolve() = 0;
};

}  // namespace tvm
