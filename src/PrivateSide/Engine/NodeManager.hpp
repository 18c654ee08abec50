#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Engine/NodeManaging.hpp"
#include "PrivateSide/Engine/ResolverFactoryProtocol.hpp"
#include "platform/concurrency/CriticalSection.hpp"

namespace tvm {

/// The node manager of one evaluation cycle. Statuses live behind one lock that is taken only for
/// short, non-waiting sections, never across a resolver's wait, so concurrent calls interleave at their
/// waits: several nodes can be active at once. A node becomes active before its first suspension, so a
/// node scheduled twice runs its resolver once.
class NodeManager final : public NodeManaging {
public:
    /// `wallClock` dates the zone offsets of the refusal texts.
    NodeManager(std::shared_ptr<ResolverFactoryProtocol> resolverFactory, std::string interceptId,
                WallClock wallClock, std::shared_ptr<TovenmarkLogProtocol> logger);

    void initialize(const EvaluationLogic::Nodes& nodes) override;
    void setStatus(NodeStatus status, const NodeId& nodeId) override;
    concurrency::Task<NodeProcessingResult> processEvaluationNode(EvaluationNode node) override;
    NodeProcessingResult processLogicNode(const LogicalNode& node) override;
    concurrency::Task<NodeProcessingResult> processActionNode(ActionNode node) override;
    concurrency::Task<NodeProcessingResult> processNativeAlertNode(NativeAlertNode node) override;

    /// The node's status now, if it has one.
    std::optional<NodeStatus> status(const NodeId& nodeId) const;

private:
    using StatusTable = std::unordered_map<NodeId, NodeStatus>;

    /// pending -> active, or the answer that refuses the node. `kind` names the node in the refusal.
    std::optional<NodeProcessingResult> admit(const NodeId& id, std::string_view kind);
    /// Admits an evaluation node and makes its resolver, or answers the refusal. Plain code, so that
    /// none of it sits in the frame that lives while the node waits.
    std::expected<std::unique_ptr<Resolver>, NodeProcessingResult> startEvaluation(
        const EvaluationNode& node);
    /// Records the resolver's outcome over the node's own active status and answers it.
    NodeProcessingResult finishEvaluation(const EvaluationNode& node, ResolverResult result);
    /// Runs an admitted display node's resolver and records its outcome.
    concurrency::Task<NodeProcessingResult> runDisplay(NodeId id, std::unique_ptr<Resolver> resolver);

    concurrency::CriticalSection<StatusTable> nodeStatus_;
    std::shared_ptr<ResolverFactoryProtocol> resolverFactory_;
    std::string interceptId_;
    WallClock wallClock_;
    std::shared_ptr<TovenmarkLogProtocol> logger_;
};

}  // namespace tvm
