#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/ActionModel/EmbeddedDataItem.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Definitions/ApiInterceptDefinition.hpp"
#include "PrivateSide/Definitions/InterceptMappingError.hpp"
#include "PrivateSide/Engine/Model/Intercept.hpp"

namespace tvm {

/// Turns fetched definitions into evaluable intercepts. This is where the framework decides what it
/// understands: a definition holding anything it does not (a node kind, an evaluation, condition, logic
/// or action type, an operator, an operand value, an alert that cannot be shown as described) is
/// refused as a whole with one error line, and the others go on. The graph itself is not checked here;
/// the engine judges it. Pure and synchronous apart from the log lines.
class InterceptMapper {
public:
    explicit InterceptMapper(std::shared_ptr<TovenmarkLogProtocol> logger);

    /// The intercepts of the definitions that map, in input order. Never fails as a whole: each refused
    /// definition costs the line "Failed to map intercept due to an unknown or unsupported node type"
    /// (tag LIFECYCLE) with the error and the intercept's id.
    std::vector<Intercept> mapIntercepts(const std::vector<ApiInterceptDefinition>& definitions) const;

    /// One definition, or the first error it meets (nodes, then actions).
    std::expected<Intercept, InterceptMappingError> mapIntercept(
        const ApiInterceptDefinition& definition) const;

    /// Every node under its key; the first node that fails ends the map (which one, when several would,
    /// is not fixed).
    std::expected<EvaluationLogic::Nodes, InterceptMappingError> mapNodes(
        const std::map<std::string, ApiNode>& nodes) const;
    /// One node, whose id is always `key` (the node's own "id" is not read).
    std::expected<Node, InterceptMappingError> mapNode(const std::string& key, const ApiNode& node) const;

    /// A condition tree: "CONDITION" (any letter case) makes a leaf, "AND" / "OR" a compound.
    static std::expected<Condition, InterceptMappingError> mapCondition(
        const std::optional<ApiNodeCondition>& condition);
    /// Each action with an empty id, in list order.
    static std::expected<std::vector<ActionNode>, InterceptMappingError> mapActions(
        const std::vector<ApiInterceptAction>& actions);
    /// Matched ignoring letter case.
    static std::expected<ActionType, InterceptMappingError> mapActionType(
        const std::optional<std::string>& text);
    /// "AND" or "OR" in any letter case.
    static std::expected<LogicType, InterceptMappingError> mapLogicType(
        const std::optional<std::string>& text);
    /// Cannot fail.
    static std::vector<EmbeddedDataItem> mapEmbeddedData(const std::vector<ApiEmbeddedData>& embeddedData);

private:
    std::shared_ptr<TovenmarkLogProtocol> logger_;
};

/// `InterceptMapper` with `logger`.
std::vector<Intercept> mapIntercepts(const std::vector<ApiInterceptDefinition>& definitions,
                                     std::shared_ptr<TovenmarkLogProtocol> logger);

}  // namespace tvm
