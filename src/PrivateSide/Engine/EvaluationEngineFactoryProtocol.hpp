#pragma once

#include <memory>
#include <string>

#include "PrivateSide/ActionModel/VoCFeature.hpp"
#include "PrivateSide/Engine/EvaluationEngineProtocol.hpp"
#include "PrivateSide/Engine/Model/Intercept.hpp"

namespace tvm {

/// Builds the engine of one evaluation cycle of one intercept.
class EvaluationEngineFactoryProtocol {
public:
    virtual ~EvaluationEngineFactoryProtocol() = default;

    /// A new engine with a new node manager and resolver factory; nothing is shared with other cycles
    /// except the (immutable) graph.
    virtual std::shared_ptr<EvaluationEngineProtocol> makeEngine(std::string interceptId,
                                                                 EvaluationLogic evaluationLogic,
                                                                 std::shared_ptr<VoCFeature> vocFeature) = 0;
};

}  // namespace tvm
