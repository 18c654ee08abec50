#include "PrivateSide/Engine/EvaluationEngine.hpp"

#include <optional>
#include <utility>

#include "PrivateSide/Common/Logger/LogMetadata.hpp"

namespace tvm {

namespace {

constexpr LogTag kTag = LogTag::nodeProcessing;
constexpr std::string_view kDeallocated = "Evaluation engine deallocated";

/// `["a", "b"]`: the ids as the platform prints a list of texts.
std::string renderIds(const std::vector<NodeId>& ids) {
    std::string out = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) out += ", ";
        appendQuotedTextLiteral(out, ids[i]);
    }
    out += ']';
    return out;
}

}  // namespace

EvaluationEngine::EvaluationEngine(std::string interceptId, EvaluationLogic evaluationLogic,
                                   std::shared_ptr<NodeManaging> nodeManager,
                                   std::shared_ptr<TovenmarkLogProtocol> logger)
    : interceptId_(std::move(interceptId)),
      evaluationLogic_(std::move(evaluationLogic)),
      nodeManager_(std::move(nodeManager)),
      logger_(std::move(logger)),
      metadata_{{"interceptId", interceptId_}} {}

bool EvaluationEngine::infoEnabled() const {
    return logger_->isInfoEnabled(kTag);
}

void EvaluationEngine::logInfo(std::string_view message) const {
    logger_->logInfo(kTag, message, metadata_);
}

concurrency::Task<EvaluationResult> EvaluationEngine::evaluate() {
    try {
        const Node* entry = evaluationLogic_.node(NodeId(EvaluationLogic::initialNodeId));
        if (entry == nullptr) co_return EvaluationResult::invalid("INIT node not found in evaluation logic");
        const auto* initial = std::get_if<InitialNode>(entry);
        if (initial == nullptr) co_return EvaluationResult::invalid("Wrong node type found for INIT key");

        nodeManager_->initialize(evaluationLogic_.nodes());
        nodeManager_->setStatus(NodeStatus::completed, NodeId(EvaluationLogic::initialNodeId));
        if (infoEnabled()) logInfo("Evaluation engine initialization succeeded");

        // The body runs within this call, which the caller's hold on the engine covers, so it is no
        // coroutine of its own: a waiting evaluation keeps as few frames as it can. The group waits for
        // every child, cancelled ones included, before this answers.
        auto body = [this, initialNextNodes = initial->nextNodes](Group& group) {
            return drive(group, initialNextNodes);
        };
        auto result = co_await concurrency::withTaskGroup<NodeProcessingResult>(std::move(body));
        co_return result;
    } catch (...) {
        concurrency::reportFault("an evaluation ended with an unexpected error");
    }
    co_return EvaluationResult::invalid("Evaluation ended with an unexpected error");
}

concurrency::Task<EvaluationResult> EvaluationEngine::drive(Group& group,
                                                            const std::vector<NodeId>& initialNextNodes) {
    schedule(group, initialNextNodes);
    // A failure without restart (a sampling miss, a blocked repeat) outweighs those that ask for one;
    // otherwise the earliest received stays.
    std::optional<NodeProcessingResult::Failure> held;
    // A restart waits for a stored write only when every failure that asks for one could change
    // through nothing else; a logic node's adds nothing to its predecessors'.
    bool anyChange = false;
    bool storedWrite = false;
    for (;;) {
        auto next = co_await group.next();
        if (!next) break;
        auto& value = next->value;
        if (auto* success = std::get_if<NodeProcessingResult::Success>(&value)) {
            if (success->nextNodesIds.empty()) {
                if (infoEnabled()) logInfo("Action node completed successfully");
                group.cancelAll();
                co_return EvaluationResult::success();
            }
            schedule(group, success->nextNodesIds);
        } else if (auto* busy = std::get_if<NodeProcessingResult::AlreadyProcessing>(&value)) {
            if (infoEnabled())
                logInfo("Evaluation of node " + busy->nodeId + " is already in progress; continuing");
        } else if (auto* failure = std::get_if<NodeProcessingResult::Failure>(&value)) {
            if (failure->shouldRestartEngine) {
                anyChange |= failure->restartCue == RestartCue::anyChange;
                storedWrite |= failure->restartCue == RestartCue::storedWrite;
            }
            if (!held || (held->shouldRestartEngine && !failure->shouldRestartEngine))
                held = std::move(*failure);
        } else if (auto* invalid = std::get_if<NodeProcessingResult::Invalid>(&value)) {
            logger_->logError(kTag, "Node processing internal inconsistency: " + invalid->message, metadata_,
                              true);
            group.cancelAll();
            co_return EvaluationResult::invalid(std::move(invalid->message));
        }
    }
    if (held) {
        if (infoEnabled()) logInfo("Evaluation finished with failure: " + held->message);
        const RestartCue cue = storedWrite && !anyChange ? RestartCue::storedWrite : RestartCue::anyChange;
        co_return EvaluationResult::failure(std::move(held->message), held->shouldRestartEngine, cue);
    }
    co_return EvaluationResult::invalid("No action node found in evaluation path");
}

void EvaluationEngine::schedule(Group& group, const std::vector<NodeId>& nodeIds) {
    if (nodeIds.empty()) return;
    if (infoEnabled()) logInfo("Scheduling evaluation of next nodes: " + renderIds(nodeIds));
    std::weak_ptr<EvaluationEngine> weak = weak_from_this();
    for (const NodeId& id : nodeIds) {
        // A child added after a cancel starts cancelled; the node manager still answers for it.
        group.addTask(processNode(weak, id));
    }
}

EvaluationEngine::NodeStart EvaluationEngine::startNode(const NodeId& id) {
    const Node* node = evaluationLogic_.node(id);
    if (node == nullptr)
        return NodeProcessingResult::invalid("Node with id " + id + " not found in Evaluation Logic.");
    if (const auto* initial = std::get_if<InitialNode>(node))
        return NodeProcessingResult::invalid("Unexpected Initial Node " + initial->id + " in processing.");
    if (const auto* evaluation = std::get_if<EvaluationNode>(node)) {
        if (infoEnabled()) logInfo("Processing of evaluation node " + evaluation->id + " started");
        return nodeManager_->processEvaluationNode(*evaluation);
    }
    if (const auto* action = std::get_if<ActionNode>(node)) {
        if (infoEnabled()) logInfo("Processing of action node " + action->id + " started");
        return nodeManager_->processActionNode(*action);
    }
    if (const auto* logic = std::get_if<LogicalNode>(node)) {
        if (infoEnabled()) logInfo("Processing of logic node " + logic->id + " started");
        return nodeManager_->processLogicNode(*logic);
    }
    const auto& alert = std::get<NativeAlertNode>(*node);
    if (infoEnabled()) logInfo("Processing of native alert node " + alert.id + " started");
    return nodeManager_->processNativeAlertNode(alert);
}

concurrency::Task<NodeProcessingResult> EvaluationEngine::processNode(std::weak_ptr<EvaluationEngine> weak,
                                                                      NodeId id) {
    // A child holds the engine only while it runs. Its frame lives as long as the node waits (for an
    // event, say), so what needs no waiting is done by `startNode`, outside it.
    auto self = weak.lock();
    if (!self) co_return NodeProcessingResult::invalid(std::string(kDeallocated));
    try {
        auto started = self->startNode(id);
        if (auto* answer = std::get_if<NodeProcessingResult>(&started)) co_return std::move(*answer);
        auto result = co_await std::move(std::get<concurrency::Task<NodeProcessingResult>>(started));
        co_return result;
    } catch (...) {
        concurrency::reportFault("processing a node ended with an unexpected error");
    }
    // The node's outcome is unknown and its status may be stuck: the evaluation cannot go on.
    co_return NodeProcessingResult::invalid("Unexpected error while processing node " + id);
}

}  // namespace tvm
