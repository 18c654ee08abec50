#pragma once

#include <memory>
#include <string>

#include "PrivateSide/ActionModel/VoCFeature.hpp"
#include "PrivateSide/Common/EventStream/EventStreaming.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Properties/PropertyReader.hpp"
#include "PrivateSide/Common/Session/SessionStorage.hpp"
#include "PrivateSide/Common/Storage/PersistedStorage.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Engine/ResolverFactoryProtocol.hpp"
#include "platform/foundation/RandomSource.hpp"

namespace tvm {

/// What the resolvers of every evaluation draw on; the composition root fills it from its environment,
/// so the event-waiting resolvers wait on the stream the orchestrator releases, and the date and
/// sampling conditions, and the zone offsets of the texts, read the environment's clock and random source.
struct ResolverServices {
    std::shared_ptr<const PropertyReading> propertyReader{};
    std::shared_ptr<PersistedStorage> internalPersistedStorage{};
    std::shared_ptr<SessionStorage> sessionStorage{};
    std::shared_ptr<EventStreaming> eventStream{};
    WallClock wallClock{};
    std::shared_ptr<foundation::RandomSource> random{};
    std::shared_ptr<TovenmarkLogProtocol> logger{};
};

/// Makes the resolvers of one evaluation cycle: a condition resolver chosen by the node's evaluation
/// type, and the display resolvers that hand action and native-alert nodes to the feedback feature of
/// the current start-up run.
class ResolverFactory final : public ResolverFactoryProtocol {
public:
    /// `vocFeature` and the services' clock must be there.
    ResolverFactory(ResolverServices services, std::shared_ptr<VoCFeature> vocFeature);

    std::expected<std::unique_ptr<Resolver>, EvaluationError> makeResolver(
        const EvaluationNode& node, const std::string& interceptId) override;
    std::unique_ptr<Resolver> makeActionResolver(const ActionNode& node,
                                                 const std::string& interceptId) override;
    std::unique_ptr<Resolver> makeNativeAlertResolver(const NativeAlertNode& node,
                                                      const std::string& interceptId) override;

private:
    ResolverServices services_;
    std::shared_ptr<VoCFeature> vocFeature_;
};

/// The default rendering of a condition, e.g. `compound(type: and, children: [leaf(type: "condition",
/// condition: ConditionDetail(property: "p", operator: EQ, operand: x (STRING)))])`, zone offsets at `now`.
/// Iterative: a deep tree cannot exhaust the stack.
std::string conditionRendering(const Condition& condition, foundation::Date now);

}  // namespace tvm
