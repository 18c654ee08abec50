#pragma once

#include <memory>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Properties/PropertyReader.hpp"
#include "PrivateSide/Common/Session/SessionStorage.hpp"
#include "PrivateSide/Common/Storage/PersistedStorage.hpp"
#include "PrivateSide/Engine/EvaluationEngineFactoryProtocol.hpp"

namespace tvm {

/// The process-wide maker of evaluation engines: holds the services every cycle's resolvers need.
class EvaluationEngineFactory final : public EvaluationEngineFactoryProtocol {
public:
    /// `logger` null means the process-wide logger.
    EvaluationEngineFactory(std::shared_ptr<const PropertyReading> propertyReader,
                            std::shared_ptr<PersistedStorage> internalPersistedStorage,
                            std::shared_ptr<SessionStorage> sessionStorage,
                            std::shared_ptr<TovenmarkLogProtocol> logger = nullptr);

    std::shared_ptr<EvaluationEngineProtocol> makeEngine(std::string interceptId,
                                                         EvaluationLogic evaluationLogic,
                                                         std::shared_ptr<VoCFeature> vocFeature) override;

private:
    std::shared_ptr<const PropertyReading> propertyReader_;
    std::shared_ptr<PersistedStorage> internalPersistedStorage_;
    std::shared_ptr<SessionStorage> sessionStorage_;
    std::shared_ptr<TovenmarkLogProtocol> logger_;
};

}  // namespace tvm
