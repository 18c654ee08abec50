#include "PrivateSide/Engine/EvaluationEngineFactory.hpp"

#include <utility>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Engine/EvaluationEngine.hpp"
#include "PrivateSide/Engine/NodeManager.hpp"
#include "PrivateSide/Engine/ResolverFactory.hpp"

namespace tvm {

EvaluationEngineFactory::EvaluationEngineFactory(std::shared_ptr<const PropertyReading> propertyReader,
                                                 std::shared_ptr<PersistedStorage> internalPersistedStorage,
                                                 std::shared_ptr<SessionStorage> sessionStorage,
                                                 std::shared_ptr<TovenmarkLogProtocol> logger)
    : propertyReader_(std::move(propertyReader)),
      internalPersistedStorage_(std::move(internalPersistedStorage)),
      sessionStorage_(std::move(sessionStorage)),
      logger_(logger ? std::move(logger) : TovenmarkLog::shared()) {}

std::shared_ptr<EvaluationEngineProtocol> EvaluationEngineFactory::makeEngine(
    std::string interceptId, EvaluationLogic evaluationLogic, std::shared_ptr<VoCFeature> vocFeature) {
    auto resolverFactory = std::make_shared<ResolverFactory>(propertyReader_, internalPersistedStorage_,
                                                             sessionStorage_, std::move(vocFeature));
    auto nodeManager = std::make_shared<NodeManager>(std::move(resolverFactory), interceptId, logger_);
    return std::make_shared<EvaluationEngine>(std::move(interceptId), std::move(evaluationLogic),
                                              std::move(nodeManager), logger_);
}

}  // namespace tvm
