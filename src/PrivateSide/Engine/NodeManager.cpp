/*
 * Keeps the status of every node of one evaluation cycle and turns resolver outcomes into the
 * answers the engine acts on. A lock guards the status table, and after initialize every node in
 * it is pending. Evaluation, action and alert nodes are admitted first, which moves them from
 * pending to active under the lock, so each runs at most once per cycle even when several branches
 * reach it together. These nodes then await their resolver outside the lock and write the decided
 * status afterwards. Logic nodes are decided in one locked step from their predecessors' statuses.
 */
#include "PrivateSide/Engine/NodeManager.hpp"

#include <algorithm>
#include <utility>

#include "PrivateSide/Common/Overloaded.hpp"
#include "PrivateSide/Common/Required.hpp"

namespace tvm {

namespace {

// Answered when the node's status was no longer active once its resolver finished, for example
// after a setStatus call made while the resolver waited.
constexpr std::string_view kStatusChanged = "Node status has changed during evaluation.";

std::string notFoundMessage(const NodeId& id) {
    return "Could not find Node with id: " + id;
}

// What a resolver's outcome makes of the node, and the answer to the engine.
struct Decision {
    NodeStatus status;
    NodeProcessingResult answer;
};

// A success marks the node completed, and any other outcome marks it failed. When a success lists
// no successors and a fallback is given, the fallback is scheduled: an evaluation node answering
// an empty list with nextNodes {A, B} goes on to A and B.
Decision decide(ResolverResult result, const std::vector<NodeId>* fallbackNextNodes, const WallClock& now) {
    return std::visit(
        Overloaded{
            [&](ResolverResult::Success& success) {
                if (success.nextNodeIds.empty() && fallbackNextNodes != nullptr)
                    return Decision{NodeStatus::completed, NodeProcessingResult::success(*fallbackNextNodes)};
                return Decision{NodeStatus::completed,
                                NodeProcessingResult::success(std::move(success.nextNodeIds))};
            },
            [](ResolverResult::Failure& failure) {
                return Decision{NodeStatus::failed, NodeProcessingResult::failure(
                                                        failure.failure.description(),
                                                        failure.shouldRestartEngine, failure.restartCue)};
            },
            [&](ResolverResult::Invalid& invalid) {
                // The clock is read only here, so the zone offset in an unsupported operand's text
                // is the one at the moment the answer is made.
                return Decision{NodeStatus::failed,
                                NodeProcessingResult::invalid(invalid.error.description(now()))};
            },
        },
        result.value);
}

}  // namespace

NodeManager::NodeManager(std::shared_ptr<ResolverFactoryProtocol> resolverFactory, std::string interceptId,
                         WallClock wallClock, std::shared_ptr<TovenmarkLogProtocol> logger)
    : resolverFactory_(std::move(resolverFactory)),
      interceptId_(std::move(interceptId)),
      wallClock_(std::move(wallClock)),
      logger_(std::move(logger)) {
    // The clock is required up front because decide calls it for every invalid outcome.
    if (!wallClock_) missingCollaborator("the node manager needs a clock");
}

void NodeManager::initialize(const EvaluationLogic::Nodes& nodes) {
    // The table is filled only once. A second call leaves it untouched and logs an error, so
    // statuses already written in the cycle survive. Every id starts pending, the only status
    // admit accepts.
    const bool initialized = nodeStatus_.withLock([&](StatusTable& table) {
        if (!table.empty()) return false;
        table.reserve(nodes.size());
        for (const auto& [id, node] : nodes) table.emplace(id, NodeStatus::pending);
        return true;
    });
    if (!initialized) logger_->logError(LogTag::nodeProcessing, "NodeManager already initialized", {}, true);
}

void NodeManager::setStatus(NodeStatus status, const NodeId& nodeId) {
    // operator[] inserts an absent id, so this can add a status for an id the graph does not have.
    nodeStatus_.withLock([&](StatusTable& table) { table[nodeId] = status; });
}

std::optional<NodeStatus> NodeManager::status(const NodeId& nodeId) const {
    return nodeStatus_.withLock([&](const StatusTable& table) -> std::optional<NodeStatus> {
        const auto found = table.find(nodeId);
        if (found == table.end()) return std::nullopt;
        return found->second;
    });
}

// Answers no value when the node was pending and is now active, which means the caller owns its
// run. Otherwise it answers what to return instead: invalid for an unknown id or for a node
// awaiting logic predecessors, and alreadyProcessing for an active, completed or failed node.
std::optional<NodeProcessingResult> NodeManager::admit(const NodeId& id, std::string_view kind) {
    enum class Admission { admitted, missing, busy, waitingLogic };
    const Admission admission = nodeStatus_.withLock([&](StatusTable& table) {
        const auto found = table.find(id);
        if (found == table.end()) return Admission::missing;
        switch (found->second) {
            case NodeStatus::pending:
                // The check and the switch to active happen under one lock, so of two branches
                // that reach the node together only one is admitted.
                found->second = NodeStatus::active;
                return Admission::admitted;
            case NodeStatus::awaitingPreviousNodes:
                return Admission::waitingLogic;
            case NodeStatus::active:
            case NodeStatus::completed:
            case NodeStatus::failed:
                break;
        }
        return Admission::busy;
    });
    switch (admission) {
        case Admission::admitted:
            return std::nullopt;
        case Admission::missing:
            return NodeProcessingResult::invalid(notFoundMessage(id));
        case Admission::waitingLogic:
            return NodeProcessingResult::invalid(std::string(kind) + " Node " + id +
                                                 " must not be in awaitingPreviousNodes state");
        case Admission::busy:
            break;
    }
    return NodeProcessingResult::alreadyProcessing(id);
}

std::expected<std::unique_ptr<Resolver>, NodeProcessingResult> NodeManager::startEvaluation(
    const EvaluationNode& node) {
    if (auto refused = admit(node.id, "Evaluation")) return std::unexpected(std::move(*refused));
    // The resolver is made only after admission, so a refused node never costs one.
    auto made = resolverFactory_->makeResolver(node, interceptId_);
    // The node stays active: it can never be admitted again in this evaluation.
    if (!made) return std::unexpected(NodeProcessingResult::invalid(made.error().rendering()));
    return std::move(*made);
}

NodeProcessingResult NodeManager::finishEvaluation(const EvaluationNode& node, ResolverResult result) {
    Decision decision = decide(std::move(result), &node.nextNodes, wallClock_);
    // Other calls ran while the resolver waited: write the outcome only over our own active status.
    const bool stillActive = nodeStatus_.withLock([&](StatusTable& table) {
        const auto found = table.find(node.id);
        // A missing entry, or any status but active, means the outcome no longer belongs to this
        // run. The decision is then dropped and the status-changed answer is given instead.
        if (found == table.end() || found->second != NodeStatus::active) return false;
        found->second = decision.status;
        return true;
    });
    if (!stillActive) return NodeProcessingResult::invalid(std::string(kStatusChanged));
    return std::move(decision.answer);
}

// The work is split into start, await and finish so that the lock is never held while the resolver
// is suspended.
concurrency::Task<NodeProcessingResult> NodeManager::processEvaluationNode(EvaluationNode node) {
    auto resolver = startEvaluation(node);
    if (!resolver) co_return std::move(resolver.error());
    auto result = co_await (*resolver)->resolve();
    resolver->reset();
    co_return finishEvaluation(node, std::move(result));
}

concurrency::Task<NodeProcessingResult> NodeManager::processActionNode(ActionNode node) {
    if (auto refused = admit(node.id, "Action")) co_return std::move(*refused);
    auto resolver = resolverFactory_->makeActionResolver(node, interceptId_);
    auto answer = co_await runDisplay(node.id, std::move(resolver));
    co_return answer;
}

concurrency::Task<NodeProcessingResult> NodeManager::processNativeAlertNode(NativeAlertNode node) {
    if (auto refused = admit(node.id, "NativeAlert")) co_return std::move(*refused);
    auto resolver = resolverFactory_->makeNativeAlertResolver(node, interceptId_);
    auto answer = co_await runDisplay(node.id, std::move(resolver));
    co_return answer;
}

// Unlike finishEvaluation, this writes the decided status whatever the status has become
// meanwhile, and it silently skips a missing entry. With no fallback list, an empty success
// schedules nothing.
concurrency::Task<NodeProcessingResult> NodeManager::runDisplay(NodeId id,
                                                                std::unique_ptr<Resolver> resolver) {
    auto result = co_await resolver->resolve();
    resolver.reset();
    // Display nodes have no successors of their own: the resolver's list is the answer as it is.
    Decision decision = decide(std::move(result), nullptr, wallClock_);
    nodeStatus_.withLock([&](StatusTable& table) {
        const auto found = table.find(id);
        if (found != table.end()) found->second = decision.status;
    });
    co_return std::move(decision.answer);
}

// AND passes when no predecessor failed and none is undecided, and fails on any failure. OR passes
// on any completion, and fails when none completed and none is undecided. Anything else leaves the
// node awaitingPreviousNodes, to be decided on a later call.
NodeProcessingResult NodeManager::processLogicNode(const LogicalNode& node) {
    enum class Outcome { missing, decided, active, satisfied, unsatisfied, waiting };
    const Outcome outcome = nodeStatus_.withLock([&](StatusTable& table) {
        const auto self = table.find(node.id);
        if (self == table.end()) return Outcome::missing;
        switch (self->second) {
            case NodeStatus::completed:
            case NodeStatus::failed:
                return Outcome::decided;
            case NodeStatus::active:
                return Outcome::active;
            case NodeStatus::pending:
            case NodeStatus::awaitingPreviousNodes:
                break;
        }
        // Predecessors without a status are skipped; a repeated id changes none of the three answers.
        bool anyCompleted = false;
        bool anyFailed = false;
        bool anyUndecided = false;
        for (const NodeId& previous : node.previousNodes) {
            const auto found = table.find(previous);
            if (found == table.end()) continue;
            if (found->second == NodeStatus::completed) {
                anyCompleted = true;
            } else if (found->second == NodeStatus::failed) {
                anyFailed = true;
            } else {
                anyUndecided = true;
            }
        }
        // With predecessors A completed and B pending, AND waits; once B fails, AND is
        // unsatisfied. An empty or fully skipped predecessor list makes AND satisfied and OR
        // unsatisfied.
        Outcome decision = Outcome::waiting;
        if (node.logicType == LogicType::andLogic) {
            if (anyFailed) {
                decision = Outcome::unsatisfied;
            } else if (!anyUndecided) {
                decision = Outcome::satisfied;
            }
        } else {
            if (anyCompleted) {
                decision = Outcome::satisfied;
            } else if (!anyUndecided) {
                decision = Outcome::unsatisfied;
            }
        }
        // A decided node becomes completed or failed, so later calls answer alreadyProcessing.
        // Waiting is recorded so that admit refuses to run this id as another node kind.
        self->second = decision == Outcome::satisfied     ? NodeStatus::completed
                       : decision == Outcome::unsatisfied ? NodeStatus::failed
                                                          : NodeStatus::awaitingPreviousNodes;
        return decision;
    });
    switch (outcome) {
        case Outcome::missing:
            return NodeProcessingResult::invalid(notFoundMessage(node.id));
        case Outcome::active:
            // This method never sets active; only admit or setStatus do.
            return NodeProcessingResult::invalid("Logic Node " + node.id + " must not have active status.");
        case Outcome::satisfied:
            return NodeProcessingResult::success(node.nextNodes);
        case Outcome::unsatisfied:
            // The cue is predecessors because this node has no failure of its own; its inputs'
            // failures carry their own cues.
            return NodeProcessingResult::failure(
                std::string(caseName(node.logicType)) + " logic conditions not satisfied", true,
                RestartCue::predecessors);
        case Outcome::decided:
        case Outcome::waiting:
            break;
    }
    // A node already completed or failed, or one still waiting, answers alreadyProcessing; a
    // waiting node's status was already updated above.
    return NodeProcessingResult::alreadyProcessing(node.id);
}

}  // namespace tvm
