#pragma once

#include <memory>

#include "PrivateSide/Engine/EvaluationEngineFactoryProtocol.hpp"
#include "PrivateSide/Engine/ResolverFactory.hpp"

namespace tvm {

/// The process-wide maker of evaluation engines: holds the services every cycle's resolvers need.
class EvaluationEngineFactory final : public EvaluationEngineFactoryProtocol {
public:
    /// The engines and node managers log through `services.logger`.
    explicit EvaluationEngineFactory(ResolverServices services);

    std::shared_ptr<EvaluationEngineProtocol> makeEngine(std::string interceptId,
                                                         EvaluationLogic evaluationLogic,
                                                         std::shared_ptr<VoCFeature> vocFeature) override;

private:
    ResolverServices services_;
};

}  // namespace tvm
