#pragma once

#include "PrivateSide/Engine/Model/Intercept.hpp"
#include "PrivateSide/Engine/Model/Node.hpp"
#include "PrivateSide/Engine/NodeStatus.hpp"
#include "platform/concurrency/Task.hpp"

namespace tvm {

/// The bookkeeper of one evaluation: node statuses, and the processing of single nodes for the engine's
/// child tasks, which call it concurrently. The operations that never wait are plain calls; the ones
/// that run a resolver suspend only their caller. None throws.
class NodeManaging {
public:
    virtual ~NodeManaging() = default;

    /// Every node of the graph becomes pending; a second call changes nothing and logs an error.
    virtual void initialize(const EvaluationLogic::Nodes& nodes) = 0;
    /// Writes `status` under `nodeId` unconditionally.
    virtual void setStatus(NodeStatus status, const NodeId& nodeId) = 0;

    virtual concurrency::Task<NodeProcessingResult> processEvaluationNode(EvaluationNode node) = 0;
    /// Decides an AND/OR node from its predecessors' statuses, without suspending.
    virtual NodeProcessingResult processLogicNode(const LogicalNode& node) = 0;
    virtual concurrency::Task<NodeProcessingResult> processActionNode(ActionNode node) = 0;
    virtual concurrency::Task<NodeProcessingResult> processNativeAlertNode(NativeAlertNode node) = 0;
};

}  // namespace tvm
