#pragma once

#include <expected>
#include <memory>
#include <string>

#include "PrivateSide/Engine/Model/Node.hpp"
#include "PrivateSide/Engine/Model/Outcomes.hpp"
#include "PrivateSide/Engine/Resolvers/Resolver.hpp"

namespace tvm {

/// Makes one resolver per admitted node of one evaluation. Called from the node manager, never awaits.
class ResolverFactoryProtocol {
public:
    virtual ~ResolverFactoryProtocol() = default;

    /// The resolver of the node's evaluation type; an error for a node it cannot decide (a compound
    /// condition).
    virtual std::expected<std::unique_ptr<Resolver>, EvaluationError> makeResolver(
        const EvaluationNode& node, const std::string& interceptId) = 0;
    /// Shows the node's action through the feedback feature.
    virtual std::unique_ptr<Resolver> makeActionResolver(const ActionNode& node,
                                                         const std::string& interceptId) = 0;
    /// Shows the node's alert and maps the tapped button to the nodes that follow.
    virtual std::unique_ptr<Resolver> makeNativeAlertResolver(const NativeAlertNode& node,
                                                              const std::string& interceptId) = 0;
};

}  // namespace tvm
