#pragma once

#include <memory>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Properties/PropertyReader.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Engine/Model/Condition.hpp"
#include "PrivateSide/Engine/Resolvers/Resolver.hpp"

namespace tvm {

/// Decides a custom-property condition: reads the property named by the condition's `property` (text
/// operands also see the language and the automatic properties; other operands only the host's typed
/// custom properties) and compares it with the operand. The value is read before the operator is
/// checked, so a missing value is reported as not found whatever the operator. Answers at once.
class PropertyResolver final : public Resolver {
public:
    /// `wallClock` dates the zone offsets of the mismatch texts; `logger` receives the failed typed reads.
    PropertyResolver(ConditionDetail condition, std::shared_ptr<const PropertyReading> propertyReader,
                     WallClock wallClock, std::shared_ptr<TovenmarkLogProtocol> logger);

    concurrency::Task<ResolverResult> resolve() override;

private:
    ResolverResult decide() const;

    ConditionDetail condition_;
    std::shared_ptr<const PropertyReading> propertyReader_;
    WallClock wallClock_;
    std::shared_ptr<TovenmarkLogProtocol> logger_;
};

}  // namespace tvm
