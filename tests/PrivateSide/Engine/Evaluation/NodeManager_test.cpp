/*
 * Tests NodeManager: initialization builds one status per node of the logic, and a second
 * initialization is refused. A resolver-backed node (evaluation, action or native alert) is
 * admitted only from pending. Its one resolver comes from the factory, and the resolver's outcome
 * is turned into a NodeProcessingResult and a final status. Logical nodes need no resolver and are
 * answered at once from their predecessors' statuses. Each test builds a Fixture, which wires a
 * scripted resolver factory, a recording log and a fixed clock into a fresh manager, then sets
 * statuses or gates to steer each case.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Engine/NodeManager.hpp"
#include "PrivateSide/Engine/ResolverFactory.hpp"
#include "support/EngineTestSupport.hpp"
#include "support/FakeClock.hpp"
#include "support/RecordingLog.hpp"

using namespace tvm;
using namespace enginetest;

namespace {

// Members are initialized in declaration order, so factory, log and clock already exist when the
// manager is built from them; moving the manager above them would hand it empty pointers.
struct Fixture {
    std::shared_ptr<ScriptedResolverFactory> factory = std::make_shared<ScriptedResolverFactory>();
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    // Summer time in Berlin: 2024-07-01 12:00 GMT.
    std::shared_ptr<tvmtest::FakeClock> clock =
        std::make_shared<tvmtest::FakeClock>(foundation::Date::fromTimeIntervalSince1970(1719835200));
    std::shared_ptr<NodeManager> manager = std::make_shared<NodeManager>(factory, "icpt", clock, log);

    // Initializing here gives every test a table with one entry per node of the given logic, each
    // starting pending, as the checks on "INIT" and admitted nodes show.
    explicit Fixture(const EvaluationLogic& logic) { manager->initialize(logic.nodes()); }

    // Dispatches on the Node alternative. The three resolver-backed kinds return tasks that
    // runToEnd drives to a result; a logical node is answered without a task. Any other
    // alternative reaches std::get<LogicalNode>, which throws std::bad_variant_access.
    NodeProcessingResult process(const Node& node) {
        if (const auto* evaluation = std::get_if<EvaluationNode>(&node))
            return runToEnd(manager->processEvaluationNode(*evaluation));
        if (const auto* action = std::get_if<ActionNode>(&node))
            return runToEnd(manager->processActionNode(*action));
        if (const auto* alert = std::get_if<NativeAlertNode>(&node))
            return runToEnd(manager->processNativeAlertNode(*alert));
        return manager->processLogicNode(std::get<LogicalNode>(node));
    }
};

// Returns a reference into the node, so the logic that owns it must outlive the use; the tests
// keep that logic in a named local for this reason.
const EvaluationNode& asEvaluation(const Node& node) {
    return std::get<EvaluationNode>(node);
}

}  // namespace

// The second call would add "B" and reset statuses if accepted; instead A keeps the completed
// status set after the first, INIT stays pending, B stays unknown, and exactly one error carrying
// the nodeProcessing tag is recorded.
TEST(NodeManager, ASecondInitializationLogsAnErrorAndChangesNoStatus) {
    const auto first = logicOf({initialNode({"A"}), actionNode("A")});
    Fixture f(first);
    f.manager->setStatus(NodeStatus::completed, "A");

    f.manager->initialize(logicOf({initialNode({"A"}), actionNode("A"), actionNode("B")}).nodes());

    EXPECT_EQ(f.manager->status("A"), NodeStatus::completed);
    EXPECT_EQ(f.manager->status("INIT"), NodeStatus::pending);
    EXPECT_EQ(f.manager->status("B"), std::nullopt);
    const auto errors = f.log->errors();
    // ASSERT rather than EXPECT, so errors[0] below is only read when one entry exists.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], (tvmtest::RecordedLine{
                             true, LogTag::nodeProcessing, "NodeManager already initialized", {}, true}));
}

// Each case gets a fresh fixture whose factory answers "N" with a fixed result. A success with an
// empty list falls back to the node's own successors, and a non-empty list replaces them. A
// failure keeps its flag and restart cue. A ResolverError becomes an invalid answer with its
// rendered text, and every non-success leaves the node failed. In the Berlin case the January
// operand is rendered with +02:00, the offset at the fixture's summer instant rather than at the
// operand's own date.
TEST(NodeManager, ResolverOutcomesBecomeStatusesAndAnswers) {
    struct Case {
        const char* name;
        Node node;
        ResolverResult resolved;
        NodeProcessingResult expected;
        NodeStatus status;
    };
    const std::vector<Case> cases = {
        {"evaluation, empty list: own successors", evaluationNode("N", {"S1", "S2"}),
         ResolverResult::success({}), NodeProcessingResult::success({"S1", "S2"}), NodeStatus::completed},
        {"evaluation, resolver's list replaces them", evaluationNode("N", {"S1"}),
         ResolverResult::success({"X"}), NodeProcessingResult::success({"X"}), NodeStatus::completed},
        {"evaluation, failure keeps its flag", evaluationNode("N", {"S1"}), failing("m", false),
         NodeProcessingResult::failure("Value not found: m", false), NodeStatus::failed},
        {"evaluation, failure keeps what can change it", evaluationNode("N", {"S1"}),
         failing("m", true, RestartCue::storedWrite),
         NodeProcessingResult::failure("Value not found: m", true, RestartCue::storedWrite),
         NodeStatus::failed},
        {"evaluation, invalid", evaluationNode("N", {"S1"}),
         ResolverResult::invalid(ResolverError::unsupportedOperator(Operator::GT)),
         NodeProcessingResult::invalid("Unsupported operator: GT"), NodeStatus::failed},
        {"evaluation, invalid operand: its zone's offset at the manager's clock", evaluationNode("N", {"S1"}),
         ResolverResult::invalid(ResolverError::unsupportedOperandType(
             Operand::date({2024, 1, 15, *foundation::TimeZone::fromIdentifier("Europe/Berlin")}))),
         NodeProcessingResult::invalid("Unsupported operand type: 2024-01-15+02:00 (DATE)"),
         NodeStatus::failed},
        {"action, success is terminal", actionNode("N"), ResolverResult::success({}),
         NodeProcessingResult::success({}), NodeStatus::completed},
        {"action, blocked display", actionNode("N"),
         ResolverResult::failure(ResolverFailure::displayBlocked("Root view controller is not available"),
                                 true),
         NodeProcessingResult::failure("Display blocked: Root view controller is not available", true),
         NodeStatus::failed},
        {"action, missing definition", actionNode("N"),
         ResolverResult::invalid(ResolverError::definitionUnavailable("NAF definition not found for a1")),
         NodeProcessingResult::invalid("Definition unavailable: NAF definition not found for a1"),
         NodeStatus::failed},
        {"alert, mapped button", alertNode("N"), ResolverResult::success({"A", "B"}),
         NodeProcessingResult::success({"A", "B"}), NodeStatus::completed},
        {"alert, dismissed", alertNode("N"), ResolverResult::success({}), NodeProcessingResult::success({}),
         NodeStatus::completed},
    };
    for (const auto& c : cases) {
        Fixture f(logicOf({initialNode({"N"}), c.node}));
        // The second element is nullptr where the gated tests below pass a Gate, so this scripted
        // result comes back without waiting on anything.
        f.factory->script("N", {c.resolved, nullptr});
        EXPECT_EQ(f.process(c.node), c.expected) << c.name;
        EXPECT_EQ(f.manager->status("N"), c.status) << c.name;
        // Exactly one resolver per processed node, whatever its outcome.
        EXPECT_EQ(f.factory->made("N"), 1) << c.name;
    }
}

// Runs every status against each of the three resolver-backed kinds. Only pending is admitted. An
// id missing from the table, and a node awaiting previous nodes, are answered as invalid. Active,
// completed and failed all answer alreadyProcessing. A refused node keeps its status and gets no
// resolver.
TEST(NodeManager, AdmissionDependsOnTheNodesCurrentStatus) {
    struct Case {
        std::optional<NodeStatus> status;  // none: the id is not in the table
        bool admitted;
        std::optional<std::string> invalidSuffix;  // after "<Kind> Node N"
    };
    const std::vector<Case> cases = {
        {NodeStatus::pending, true, std::nullopt},
        {NodeStatus::active, false, std::nullopt},
        {NodeStatus::completed, false, std::nullopt},
        {NodeStatus::failed, false, std::nullopt},
        {NodeStatus::awaitingPreviousNodes, false, " must not be in awaitingPreviousNodes state"},
        {std::nullopt, false, std::nullopt},
    };
    const std::vector<std::pair<Node, std::string>> kinds = {{evaluationNode("N", {}), "Evaluation"},
                                                             {actionNode("N"), "Action"},
                                                             {alertNode("N"), "NativeAlert"}};
    for (const auto& [node, kind] : kinds) {
        for (const auto& c : cases) {
            // The status is labelled by its underlying integer value, since the message only needs
            // to tell the cases apart.
            const std::string label =
                kind + " from " + (c.status ? std::to_string(static_cast<int>(*c.status)) : "none");
            // For the "none" case the logic holds only an initial node with no successors, so "N"
            // is absent and status("N") returns nullopt.
            Fixture f(c.status ? logicOf({initialNode({"N"}), node}) : logicOf({initialNode({})}));
            if (c.status) f.manager->setStatus(*c.status, "N");

            const auto answer = f.process(node);

            // The empty success list fits all three kinds here, because the evaluation node was
            // built with no successors of its own.
            if (c.admitted) {
                EXPECT_EQ(answer, NodeProcessingResult::success({})) << label;
                EXPECT_EQ(f.manager->status("N"), NodeStatus::completed) << label;
                continue;
            }
            if (!c.status) {
                EXPECT_EQ(answer, NodeProcessingResult::invalid("Could not find Node with id: N")) << label;
            } else if (c.invalidSuffix) {
                EXPECT_EQ(answer, NodeProcessingResult::invalid(kind + " Node N" + *c.invalidSuffix))
                    << label;
            } else {
                EXPECT_EQ(answer, NodeProcessingResult::alreadyProcessing("N")) << label;
            }
            // c.status is nullopt for the missing id, so this also checks that a refused unknown
            // id is not added to the table.
            EXPECT_EQ(f.manager->status("N"), c.status) << label;
            EXPECT_EQ(f.factory->made("N"), 0) << label;
        }
    }
}

// The first call is held inside its resolver by the gate. The second call, made while it waits,
// and the third, made after it completed, are both refused with alreadyProcessing, and the factory
// is asked only once.
TEST(NodeManager, ANodeScheduledTwiceRunsItsResolverOnceWhileWaitingAndAfter) {
    const auto logic = logicOf({initialNode({"N"}), evaluationNode("N", {"NEXT"})});
    Fixture f(logic);
    auto gate = Gate::make();
    f.factory->script("N", {ResolverResult::success({}), gate});
    const auto& node = asEvaluation(logic.nodes().at("N"));

    auto first = start(f.manager->processEvaluationNode(node));
    // Waiting for the resolver to be made guarantees the first call has been admitted (N no longer
    // pending) before the second call checks the status.
    ASSERT_TRUE(tvmtest::waitUntil([&] { return f.factory->made("N") == 1; }));
    EXPECT_EQ(runToEnd(f.manager->processEvaluationNode(node)), NodeProcessingResult::alreadyProcessing("N"));
    gate->open();
    ASSERT_TRUE(tvmtest::waitUntil([&] { return first.isFinished(); }));
    EXPECT_EQ(first.result(), NodeProcessingResult::success({"NEXT"}));
    EXPECT_EQ(runToEnd(f.manager->processEvaluationNode(node)), NodeProcessingResult::alreadyProcessing("N"));
    EXPECT_EQ(f.factory->made("N"), 1);
}

// 64 calls race on one pending node. Exactly one may win admission and produce the node's
// successors, and all the others must see it already taken. Two successes, or two resolvers made,
// would mean the status check and the change to active are not one atomic step.
TEST(NodeManager, ConcurrentCallsForOneNodeAdmitItExactlyOnce) {
    const auto logic = logicOf({initialNode({"N"}), evaluationNode("N", {"NEXT"})});
    Fixture f(logic);
    const auto& node = asEvaluation(logic.nodes().at("N"));
    std::vector<concurrency::TaskHandle<NodeProcessingResult>> calls;
    for (int i = 0; i < 64; ++i) calls.push_back(start(f.manager->processEvaluationNode(node)));
    ASSERT_TRUE(tvmtest::waitUntil([&] {
        for (const auto& call : calls)
            if (!call.isFinished()) return false;
        return true;
    }));
    int successes = 0;
    for (const auto& call : calls) {
        const auto answer = call.result();
        // result() is empty until the task finishes; the ASSERT keeps the dereference below from
        // reading an empty answer.
        ASSERT_TRUE(answer);
        if (*answer == NodeProcessingResult::success({"NEXT"})) {
            ++successes;
        } else {
            EXPECT_EQ(*answer, NodeProcessingResult::alreadyProcessing("N"));
        }
    }
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(f.factory->made("N"), 1);
}

// The status is changed to failed after admission but before the resolver answers. The manager
// must notice that the status is no longer the one it set, answer invalid, and keep failed rather
// than writing completed over it.
TEST(NodeManager, AStatusChangedWhileTheResolverWaitsIsNotOverwritten) {
    const auto logic = logicOf({initialNode({"N"}), evaluationNode("N", {"NEXT"})});
    Fixture f(logic);
    auto gate = Gate::make();
    f.factory->script("N", {ResolverResult::success({}), gate});

    auto call = start(f.manager->processEvaluationNode(asEvaluation(logic.nodes().at("N"))));
    ASSERT_TRUE(tvmtest::waitUntil([&] { return f.factory->made("N") == 1; }));
    f.manager->setStatus(NodeStatus::failed, "N");
    gate->open();

    ASSERT_TRUE(tvmtest::waitUntil([&] { return call.isFinished(); }));
    EXPECT_EQ(call.result(), NodeProcessingResult::invalid("Node status has changed during evaluation."));
    EXPECT_EQ(f.manager->status("N"), NodeStatus::failed);
}

// This test uses the real ResolverFactory, which cannot make a resolver for a compound condition.
// The answer is invalid and quotes the rendered condition. The node stays active, because it was
// admitted before making the resolver failed. In the table above, an invalid result that comes
// from a resolver leaves the node failed instead.
TEST(NodeManager, ACompoundConditionIsInvalidAndLeavesTheNodeActive) {
    const auto compound = Condition::compound(
        LogicType::orLogic, {Condition::leaf("condition", textCondition("gold", Operator::EQ, "plan"))});
    const Node node = EvaluationNode{"N", EvaluationType::customProperty, compound, {"NEXT"}};
    auto log = std::make_shared<tvmtest::RecordingLog>();
    // A default-constructed clock is enough here, since no date operand is rendered.
    const auto clock = std::make_shared<tvmtest::FakeClock>();
    auto manager =
        std::make_shared<NodeManager>(std::make_shared<ResolverFactory>(ResolverServices{.wallClock = clock},
                                                                        std::make_shared<FakeVoCFeature>()),
                                      "icpt", clock, log);
    manager->initialize(logicOf({initialNode({"N"}), node}).nodes());

    const auto answer = runToEnd(manager->processEvaluationNode(std::get<EvaluationNode>(node)));

    const auto* invalid = std::get_if<NodeProcessingResult::Invalid>(&answer.value);
    ASSERT_NE(invalid, nullptr);
    EXPECT_TRUE(invalid->message.starts_with("invalidNode(\"unsupported condition type "))
        << invalid->message;
    EXPECT_NE(invalid->message.find("compound"), std::string::npos) << invalid->message;
    EXPECT_NE(invalid->message.find("plan"), std::string::npos) << invalid->message;
    // Active rather than failed or pending, so a later call for N would be refused as
    // alreadyProcessing.
    EXPECT_EQ(manager->status("N"), NodeStatus::active);
}

// Each case sets the statuses of the predecessors and of L, then calls processLogicNode once.
TEST(NodeManager, LogicNodesCombineTheirPredecessorsStatuses) {
    using S = NodeStatus;
    struct Case {
        const char* name;
        LogicType type;
        std::vector<std::pair<NodeId, S>>
            predecessors;  // statuses set before; ids without one are listed only
        std::vector<NodeId> previousNodes;
        std::optional<S> own;  // none: the logic node has no entry
        NodeProcessingResult expected;
        std::optional<S> after;
    };
    // Both failure answers may be retried, and they carry the predecessors cue, so a later change
    // in a predecessor can justify running L again.
    const auto next = std::vector<NodeId>{"NEXT"};
    const auto andFailed =
        NodeProcessingResult::failure("and logic conditions not satisfied", true, RestartCue::predecessors);
    const auto orFailed =
        NodeProcessingResult::failure("or logic conditions not satisfied", true, RestartCue::predecessors);
    // Waiting, and a logic node already decided, are both reported with this answer.
    const auto waits = NodeProcessingResult::alreadyProcessing("L");
    // AND succeeds when no listed id is failed or unfinished, so an empty list or ids missing from
    // the table succeed, and a duplicate id changes nothing. It fails on any failure, even while
    // others still run, and otherwise waits. OR succeeds on any completed id and fails when none
    // is completed and none is undecided, including when the list is empty. Otherwise it waits. A
    // completed or failed L is not evaluated again, and an active L is invalid.
    const std::vector<Case> cases = {
        {"AND over nothing",
         LogicType::andLogic,
         {},
         {},
         S::pending,
         NodeProcessingResult::success(next),
         S::completed},
        {"AND over unknown ids",
         LogicType::andLogic,
         {},
         {"X", "Y"},
         S::pending,
         NodeProcessingResult::success(next),
         S::completed},
        {"OR over nothing", LogicType::orLogic, {}, {}, S::pending, orFailed, S::failed},
        {"OR over unknown ids", LogicType::orLogic, {}, {"X"}, S::pending, orFailed, S::failed},
        {"AND waits for a pending one",
         LogicType::andLogic,
         {{"A", S::completed}, {"B", S::pending}},
         {"A", "B"},
         S::pending,
         waits,
         S::awaitingPreviousNodes},
        {"AND fails on one failure while others run",
         LogicType::andLogic,
         {{"A", S::failed}, {"B", S::pending}},
         {"A", "B"},
         S::pending,
         andFailed,
         S::failed},
        {"AND of completed ones, one listed twice",
         LogicType::andLogic,
         {{"A", S::completed}, {"B", S::completed}},
         {"A", "B", "A"},
         S::awaitingPreviousNodes,
         NodeProcessingResult::success(next),
         S::completed},
        {"OR completes while another is active",
         LogicType::orLogic,
         {{"A", S::active}, {"B", S::completed}},
         {"A", "B"},
         S::pending,
         NodeProcessingResult::success(next),
         S::completed},
        {"OR waits while one is undecided",
         LogicType::orLogic,
         {{"A", S::failed}, {"B", S::awaitingPreviousNodes}},
         {"A", "B"},
         S::pending,
         waits,
         S::awaitingPreviousNodes},
        {"OR fails when all failed",
         LogicType::orLogic,
         {{"A", S::failed}, {"B", S::failed}},
         {"A", "B"},
         S::pending,
         orFailed,
         S::failed},
        {"decided stays decided", LogicType::andLogic, {}, {}, S::failed, waits, S::failed},
        {"completed stays completed", LogicType::orLogic, {}, {}, S::completed, waits, S::completed},
        {"active logic node",
         LogicType::andLogic,
         {},
         {},
         S::active,
         NodeProcessingResult::invalid("Logic Node L must not have active status."),
         S::active},
        {"unknown logic node",
         LogicType::andLogic,
         {},
         {},
         std::nullopt,
         NodeProcessingResult::invalid("Could not find Node with id: L"),
         std::nullopt},
    };
    // The fixture's logic holds only an initial node with no successors, so every other status in
    // a case comes from the setStatus calls below.
    for (const auto& c : cases) {
        const auto node = LogicalNode{"L", c.type, c.previousNodes, next};
        Fixture f(logicOf({initialNode({})}));
        // setStatus also adds ids absent from the table, which the checks on A, B and L depend on.
        for (const auto& [id, status] : c.predecessors) f.manager->setStatus(status, id);
        if (c.own) f.manager->setStatus(*c.own, "L");

        EXPECT_EQ(f.manager->processLogicNode(node), c.expected) << c.name;
        EXPECT_EQ(f.manager->status("L"), c.after) << c.name;
        // Evaluating L must never change its predecessors' statuses.
        for (const auto& [id, status] : c.predecessors) EXPECT_EQ(f.manager->status(id), status) << c.name;
    }
}

// A waiting AND node does not finish by itself in this test; it is completed by calling
// processLogicNode again after its last predecessor has completed.
TEST(NodeManager, AWaitingAndNodeCompletesOnceItsLastPredecessorHas) {
    Fixture f(logicOf({initialNode({"A", "B"}), actionNode("A"), actionNode("B"),
                       logicNode("L", LogicType::andLogic, {"A", "B"}, {"NEXT"})}));
    const auto node = LogicalNode{"L", LogicType::andLogic, {"A", "B"}, {"NEXT"}};
    f.manager->setStatus(NodeStatus::completed, "A");
    // B is still pending from initialization, so L waits and moves to awaitingPreviousNodes.
    EXPECT_EQ(f.manager->processLogicNode(node), NodeProcessingResult::alreadyProcessing("L"));
    EXPECT_EQ(f.manager->status("L"), NodeStatus::awaitingPreviousNodes);

    // Processing B through its resolver completes it, and the second evaluation of L, from
    // awaitingPreviousNodes, then succeeds with L's successors.
    EXPECT_EQ(f.process(actionNode("B")), NodeProcessingResult::success({}));
    EXPECT_EQ(f.manager->processLogicNode(node), NodeProcessingResult::success({"NEXT"}));
    EXPECT_EQ(f.manager->status("L"), NodeStatus::completed);
}
