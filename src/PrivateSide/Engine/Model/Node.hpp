#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "PrivateSide/ActionModel/ActionType.hpp"
#include "PrivateSide/ActionModel/NativeAlertConfigBuilder.hpp"
#include "PrivateSide/Engine/Model/Condition.hpp"
#include "PrivateSide/Engine/Model/EvaluationType.hpp"
#include "PrivateSide/Engine/Model/LogicType.hpp"

namespace tvm {

/// Node ids name nodes of the same graph; an id that names no node is representable and is dealt with
/// where it is followed.
using NodeId = std::string;

/// The entry of a graph.
struct InitialNode {
    NodeId id;
    std::vector<NodeId> nextNodes;
};

/// Decides one condition.
struct EvaluationNode {
    NodeId id;
    EvaluationType evaluationType;
    Condition condition;
    std::vector<NodeId> nextNodes;
};

/// Shows one action.
struct ActionNode {
    NodeId id;
    ActionType actionType;
    std::string actionId;

    bool operator==(const ActionNode&) const = default;
};

/// Combines the outcomes of its predecessors with AND or OR.
struct LogicalNode {
    NodeId id;
    LogicType logicType;
    std::vector<NodeId> previousNodes;
    std::vector<NodeId> nextNodes;
};

/// Shows a native alert; the tapped button chooses the successors.
struct NativeAlertNode {
    NodeId id;
    // Shared, never null: the texts are the biggest part of any node, and every node of a graph is
    // stored at the size of the biggest kind.
    std::shared_ptr<const NativeAlertConfigBuilder> configBuilder;
    std::map<std::string, std::vector<NodeId>> interactionToNodeMapping;  // button id -> nodes to schedule
};

/// One node of a decision graph, of one of five kinds.
using Node = std::variant<InitialNode, EvaluationNode, ActionNode, LogicalNode, NativeAlertNode>;

/// The id of the node, whatever its kind.
inline const NodeId& nodeId(const Node& node) noexcept {
    return std::visit([](const auto& value) -> const NodeId& { return value.id; }, node);
}

}  // namespace tvm
