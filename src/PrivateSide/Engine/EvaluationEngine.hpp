#pragma once

#include <memory>
#include <string>
#include <variant>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Engine/EvaluationEngineProtocol.hpp"
#include "PrivateSide/Engine/Model/Intercept.hpp"
#include "PrivateSide/Engine/NodeManaging.hpp"
#include "platform/concurrency/TaskGroup.hpp"

namespace tvm {

/// Walks one intercept's graph from "INIT": every scheduled node runs as its own child task of one task
/// group on the global executor; the evaluating task alone handles the children's results, one at a
/// time in the order they finish, and schedules successors. The first success or invalid outcome
/// cancels every child; the answer waits for all of them. Hold it by `std::shared_ptr`, and for as long
/// as `evaluate()` runs; its children hold it weakly.
class EvaluationEngine final : public EvaluationEngineProtocol,
                               public std::enable_shared_from_this<EvaluationEngine> {
public:
    EvaluationEngine(std::string interceptId, EvaluationLogic evaluationLogic,
                     std::shared_ptr<NodeManaging> nodeManager, std::shared_ptr<TovenmarkLogProtocol> logger);

    concurrency::Task<EvaluationResult> evaluate() override;

private:
    using Group = concurrency::TaskGroup<NodeProcessingResult>;

    /// The group's body: schedules, handles results in finishing order, keeps the held failure.
    concurrency::Task<EvaluationResult> drive(Group& group, const std::vector<NodeId>& initialNextNodes);
    void schedule(Group& group, const std::vector<NodeId>& nodeIds);
    /// What processing the node answers at once, or the task that answers after waiting.
    using NodeStart = std::variant<NodeProcessingResult, concurrency::Task<NodeProcessingResult>>;
    NodeStart startNode(const NodeId& id);
    /// One child: the node's processing, holding the engine while it runs.
    static concurrency::Task<NodeProcessingResult> processNode(std::weak_ptr<EvaluationEngine> weak,
                                                               NodeId id);

    bool infoEnabled() const;
    void logInfo(std::string_view message) const;

    std::string interceptId_;
    EvaluationLogic evaluationLogic_;
    std::shared_ptr<NodeManaging> nodeManager_;
    std::shared_ptr<TovenmarkLogProtocol> logger_;
    LogMetadata metadata_;  // {"interceptId": id} on every line, built once
};

}  // namespace tvm
