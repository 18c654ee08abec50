#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "PrivateSide/Engine/Model/Node.hpp"
#include "PrivateSide/Engine/Model/Outcomes.hpp"

namespace tvm {

/// Where one node of one evaluation stands.
enum class NodeStatus {
    pending,                // not processed yet
    active,                 // its resolver is running (evaluation, action and native-alert nodes)
    awaitingPreviousNodes,  // a logic node whose predecessors have not all decided
    completed,              // passed; its successors went to the engine
    failed,                 // did not pass, or its resolver found the node unusable
};

/// The node manager's answer for one processed node.
struct NodeProcessingResult {
    struct Success {
        std::vector<NodeId> nextNodesIds;  // empty: a terminal node passed
        bool operator==(const Success&) const = default;
    };
    struct AlreadyProcessing {
        NodeId nodeId;  // running, decided, or (logic node) waiting for its predecessors
        bool operator==(const AlreadyProcessing&) const = default;
    };
    struct Failure {
        std::string message;
        bool shouldRestartEngine = false;
        RestartCue restartCue = RestartCue::anyChange;
        bool operator==(const Failure&) const = default;
    };
    struct Invalid {
        std::string message;  // the graph or a node's state is inconsistent: the evaluation stops
        bool operator==(const Invalid&) const = default;
    };

    std::variant<Success, AlreadyProcessing, Failure, Invalid> value;

    static NodeProcessingResult success(std::vector<NodeId> nextNodesIds) {
        return {Success{std::move(nextNodesIds)}};
    }
    static NodeProcessingResult alreadyProcessing(NodeId nodeId) {
        return {AlreadyProcessing{std::move(nodeId)}};
    }
    static NodeProcessingResult failure(std::string message, bool shouldRestartEngine,
                                        RestartCue restartCue = RestartCue::anyChange) {
        return {Failure{std::move(message), shouldRestartEngine, restartCue}};
    }
    static NodeProcessingResult invalid(std::string message) { return {Invalid{std::move(message)}}; }

    bool operator==(const NodeProcessingResult&) const = default;
};

}  // namespace tvm
