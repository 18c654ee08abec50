/*
 * Makes one evaluation engine per call, building a new resolver factory and node manager for it
 * from the held services.
 */
#include "PrivateSide/Engine/EvaluationEngineFactory.hpp"

#include <utility>

#include "PrivateSide/Engine/EvaluationEngine.hpp"
#include "PrivateSide/Engine/NodeManager.hpp"

namespace tvm {

EvaluationEngineFactory::EvaluationEngineFactory(ResolverServices services)
    : services_(std::move(services)) {}

std::shared_ptr<EvaluationEngineProtocol> EvaluationEngineFactory::makeEngine(
    std::string interceptId, EvaluationLogic evaluationLogic, std::shared_ptr<VoCFeature> vocFeature) {
    // One logger serves both the node manager and the engine.
    const auto& logger = services_.logger;
    auto resolverFactory = std::make_shared<ResolverFactory>(services_, std::move(vocFeature));
    // `interceptId` is still intact here and is moved only into the engine below, so the node
    // manager must be built first.
    auto nodeManager =
        std::make_shared<NodeManager>(std::move(resolverFactory), interceptId, services_.wallClock, logger);
    return std::make_shared<EvaluationEngine>(std::move(interceptId), std::move(evaluationLogic),
                                              std::move(nodeManager), logger);
}

}  // namespace tvm
