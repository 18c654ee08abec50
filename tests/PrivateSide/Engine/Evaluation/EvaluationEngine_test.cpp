/*
 * Tests the evaluation engine directly on a real node manager, a scripted resolver factory and a
 * fake clock, all sharing one recording log. Scripts give each node the result it returns. A Gate
 * holds that result until it is opened, which lets a test fix the order in which branches finish.
 * The cases cover entry validation, internal inconsistencies, which failure is reported, restart
 * cues, AND joins, nodes reached twice, cancellation, log format, thrown faults and large graphs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PrivateSide/Engine/EvaluationEngine.hpp"
#include "PrivateSide/Engine/NodeManager.hpp"
#include "support/EngineTestSupport.hpp"
#include "support/FakeClock.hpp"
#include "support/RecordingLog.hpp"

using namespace tvm;
using namespace enginetest;

namespace {

// A missing task result or an empty optional becomes invalid("<no result>"), so show() always has
// something readable to compare.
EvaluationResult resultOf(const concurrency::TaskHandle<std::optional<EvaluationResult>>& handle) {
    auto result = handle.result();
    if (!result || !*result) return EvaluationResult::invalid("<no result>");
    return std::move(**result);
}

// The members depend on declaration order: the manager is built from the factory and the log, and
// the engine from the manager. Moving engine, or manager, above the members it uses would hand
// them null pointers.
struct Evaluation {
    std::shared_ptr<ScriptedResolverFactory> factory = std::make_shared<ScriptedResolverFactory>();
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<NodeManager> manager =
        std::make_shared<NodeManager>(factory, "icpt-1", std::make_shared<tvmtest::FakeClock>(), log);
    std::shared_ptr<EvaluationEngine> engine;

    // The engine uses the same intercept id as the manager, which is why every line is expected to
    // carry kMetadata.
    explicit Evaluation(EvaluationLogic logic)
        : engine(std::make_shared<EvaluationEngine>("icpt-1", std::move(logic), manager, log)) {}

    // Spawned results must be default-constructible: the result travels in an optional.
    concurrency::TaskHandle<std::optional<EvaluationResult>> start() {
        auto body = [engine = engine]() -> concurrency::Task<std::optional<EvaluationResult>> {
            auto result = co_await engine->evaluate();
            co_return result;
        };
        return concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(body));
    }
    // This uses EXPECT rather than ASSERT, so on a timeout it still returns, and the unfinished
    // handle yields invalid("<no result>").
    EvaluationResult evaluate() {
        auto handle = start();
        EXPECT_TRUE(tvmtest::waitUntil([&] { return handle.isFinished(); }));
        return resultOf(handle);
    }
};

/// "success", "failure(<reason>, <restart>)" or "invalid(<reason>)", for readable comparisons.
std::string show(const EvaluationResult& result) {
    // Failure is checked first, then Invalid. Any other alternative prints as "success".
    if (const auto* failure = std::get_if<EvaluationResult::Failure>(&result.value))
        return "failure(" + failure->reason + ", " + (failure->shouldRestartEngine ? "true" : "false") + ")";
    if (const auto* invalid = std::get_if<EvaluationResult::Invalid>(&result.value))
        return "invalid(" + invalid->reason + ")";
    return "success";
}

const tvm::LogMetadata kMetadata{{"interceptId", "icpt-1"}};

}  // namespace

// One case has no INIT node at all; in the other, INIT is an action node. Both are rejected before
// logging or touching the node manager, so INIT never gets a status.
TEST(EvaluationEngine, AMissingOrWrongEntryIsInvalidBeforeAnythingRuns) {
    struct Case {
        EvaluationLogic logic;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {logicOf({actionNode("A")}), "invalid(INIT node not found in evaluation logic)"},
        {logicOf({ActionNode{"INIT", ActionType::nativeAppFeedback, "a1"}}),
         "invalid(Wrong node type found for INIT key)"},
    };
    for (const auto& c : cases) {
        Evaluation run(c.logic);
        EXPECT_EQ(show(run.evaluate()), c.expected);
        EXPECT_TRUE(run.log->lines().empty());
        EXPECT_EQ(run.manager->status("INIT"), std::nullopt) << "the node manager was not touched";
    }
}

// An INIT node with no successors still completes and logs its initialization. With nothing
// scheduled, no action is reached, so A stays pending.
TEST(EvaluationEngine, AnEntryWithoutSuccessorsFindsNoActionNode) {
    Evaluation run(logicOf({initialNode({}), actionNode("A")}));
    EXPECT_EQ(show(run.evaluate()), "invalid(No action node found in evaluation path)");
    EXPECT_EQ(run.log->lines(), (std::vector<tvmtest::RecordedLine>{
                                    {false, LogTag::nodeProcessing,
                                     "Evaluation engine initialization succeeded", kMetadata, false}}));
    EXPECT_EQ(run.manager->status("INIT"), NodeStatus::completed);
    EXPECT_EQ(run.manager->status("A"), NodeStatus::pending);
}

// One case has a successor id missing from the logic. In the other, a branch leads back to INIT.
// Either ends the whole run as invalid and logs one error line, while the other branch is still
// blocked.
TEST(EvaluationEngine, AnInconsistentBranchEndsTheRunAndCancelsTheOthers) {
    struct Case {
        EvaluationLogic logic;
        std::string message;
    };
    const std::vector<Case> cases = {
        {logicOf({initialNode({"WAIT", "GHOST"}), evaluationNode("WAIT", {"A"}), actionNode("A")}),
         "Node with id GHOST not found in Evaluation Logic."},
        {logicOf({initialNode({"WAIT", "BACK"}), evaluationNode("WAIT", {"A"}),
                  evaluationNode("BACK", {"INIT"}), actionNode("A")}),
         "Unexpected Initial Node INIT in processing."},
    };
    for (const auto& c : cases) {
        Evaluation run(c.logic);
        // A gate that is never opened keeps WAIT running until the engine cancels it.
        run.factory->script("WAIT", {ResolverResult::success({}), Gate::make()});  // never opened

        EXPECT_EQ(show(run.evaluate()), "invalid(" + c.message + ")");

        // The waiting branch was cancelled, and had ended before the answer came.
        EXPECT_EQ(run.factory->cancelled("WAIT"), 1);
        EXPECT_EQ(run.factory->alive(), 0);
        EXPECT_EQ(run.factory->made("A"), 0);
        EXPECT_EQ(run.log->errors(),
                  (std::vector<tvmtest::RecordedLine>{{true, LogTag::nodeProcessing,
                                                       "Node processing internal inconsistency: " + c.message,
                                                       kMetadata, true}}));
    }
}

// The rule under test is that a failure without restart beats one with restart, and between equals
// the earlier one wins. For example, {true, false} reports "second" because only it avoids a
// restart, while {true, true} reports "first".
TEST(EvaluationEngine, TheHeldFailurePrefersOneWithoutRestartThenTheEarliest) {
    struct Case {
        bool firstRestarts;
        bool secondRestarts;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {true, false, "failure(Value not found: second, false)"},
        {false, false, "failure(Value not found: first, false)"},
        {true, true, "failure(Value not found: first, true)"},
        {false, true, "failure(Value not found: first, false)"},
    };
    for (const auto& c : cases) {
        Evaluation run(logicOf({initialNode({"F1", "F2"}), evaluationNode("F1", {"A"}),
                                evaluationNode("F2", {"A"}), actionNode("A")}));
        auto second = Gate::make();
        // A null gate lets F1's failure return at once, so it is always the earlier one.
        run.factory->script("F1", {failing("first", c.firstRestarts), nullptr});
        run.factory->script("F2", {failing("second", c.secondRestarts), second});

        auto handle = run.start();
        // The second failure is let through only once the group holds the first one.
        ASSERT_TRUE(tvmtest::waitUntil(
            [&] { return run.factory->childFinished("F1") && run.factory->made("F2") == 1; }));
        second->open();
        ASSERT_TRUE(tvmtest::waitUntil([&] { return handle.isFinished(); }));

        const auto result = resultOf(handle);
        EXPECT_EQ(show(result), c.expected);
        const auto* failure = std::get_if<EvaluationResult::Failure>(&result.value);
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(run.log->count("Evaluation finished with failure: " + failure->reason), 1u);
    }
}

// The restart cue is storedWrite only when every failure feeding the AND join carries storedWrite.
// A single anyChange failure makes the cue anyChange, as in the "a stored one and a timed one"
// case.
TEST(EvaluationEngine, ARestartWaitsForAStoredWriteOnlyWhenNoFailureCouldChangeOtherwise) {
    constexpr auto write = RestartCue::storedWrite;
    constexpr auto any = RestartCue::anyChange;
    struct Case {
        const char* name;
        ResolverResult first;
        ResolverResult second;
        RestartCue expected;
    };
    const std::vector<Case> cases = {
        {"one stored mismatch, its AND join undecided or failing", ResolverResult::success({}),
         failing("plan", true, write), write},
        {"both stored", failing("plan", true, write), failing("taken", true, write), write},
        {"a stored one and a timed one", failing("plan", true, write), failing("date", true, any), any},
        {"a timed one alone", ResolverResult::success({}), failing("date", true, any), any},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Evaluation run(
            logicOf({initialNode({"F1", "F2"}), evaluationNode("F1", {"J"}), evaluationNode("F2", {"J"}),
                     logicNode("J", LogicType::andLogic, {"F1", "F2"}, {"A"}), actionNode("A")}));
        run.factory->script("F1", {c.first, nullptr});
        run.factory->script("F2", {c.second, nullptr});

        const auto result = run.evaluate();
        const auto* failure = std::get_if<EvaluationResult::Failure>(&result.value);
        ASSERT_NE(failure, nullptr) << show(result);
        EXPECT_TRUE(failure->shouldRestartEngine);
        EXPECT_EQ(failure->restartCue, c.expected);
    }
}

// MISS fails without restart and is held first. HIT then succeeds and reaches A, and the run ends
// in success with A built once.
TEST(EvaluationEngine, ALaterSuccessWinsOverAHeldFailure) {
    Evaluation run(logicOf({initialNode({"MISS", "HIT"}), evaluationNode("MISS", {"A"}),
                            evaluationNode("HIT", {"A"}), actionNode("A")}));
    auto later = Gate::make();
    run.factory->script("MISS", {failing("sampled out", false), nullptr});
    run.factory->script("HIT", {ResolverResult::success({}), later});

    auto handle = run.start();
    ASSERT_TRUE(tvmtest::waitUntil([&] { return run.factory->childFinished("MISS"); }));
    later->open();
    ASSERT_TRUE(tvmtest::waitUntil([&] { return handle.isFinished(); }));

    EXPECT_EQ(show(resultOf(handle)), "success");
    EXPECT_EQ(run.factory->made("A"), 1);
    EXPECT_EQ(run.log->count("Action node completed successfully"), 1u);
    EXPECT_EQ(run.log->count("Scheduling evaluation of next nodes: [\"A\"]"), 1u);
}

// D is reached through both L and R. Its gate keeps the first processing open, so the second
// arrival finds it in progress. Both arrivals log their start, but the resolver is made only once.
TEST(EvaluationEngine, ANodeReachedTwiceIsProcessedOnce) {
    Evaluation run(logicOf(
        {initialNode({"L", "R"}), evaluationNode("L", {"D"}), evaluationNode("R", {"D"}), actionNode("D")}));
    auto display = Gate::make();
    run.factory->script("D", {ResolverResult::success({}), display});

    auto handle = run.start();
    const std::string repeat = "Evaluation of node D is already in progress; continuing";
    ASSERT_TRUE(tvmtest::waitUntil([&] { return run.log->count(repeat) == 1; }));
    display->open();
    ASSERT_TRUE(tvmtest::waitUntil([&] { return handle.isFinished(); }));

    EXPECT_EQ(show(resultOf(handle)), "success");
    EXPECT_EQ(run.factory->made("D"), 1);
    EXPECT_EQ(run.log->count("Processing of action node D started"), 2u);
    EXPECT_EQ(run.log->count(repeat), 1u);
}

// J is processed once per predecessor, so it logs twice. It stays awaitingPreviousNodes until B's
// gate opens, and only then schedules ACT.
TEST(EvaluationEngine, AnAndJoinWaitsForItsLastPredecessorThenRunsItsSuccessors) {
    Evaluation run(logicOf({initialNode({"A", "B"}), evaluationNode("A", {"J"}), evaluationNode("B", {"J"}),
                            logicNode("J", LogicType::andLogic, {"A", "B"}, {"ACT"}), actionNode("ACT")}));
    auto slow = Gate::make();
    run.factory->script("B", {ResolverResult::success({}), slow});

    auto handle = run.start();
    ASSERT_TRUE(
        tvmtest::waitUntil([&] { return run.manager->status("J") == NodeStatus::awaitingPreviousNodes; }));
    EXPECT_EQ(run.factory->made("ACT"), 0);
    EXPECT_FALSE(handle.isFinished());
    slow->open();
    ASSERT_TRUE(tvmtest::waitUntil([&] { return handle.isFinished(); }));

    EXPECT_EQ(show(resultOf(handle)), "success");
    EXPECT_EQ(run.manager->status("J"), NodeStatus::completed);
    EXPECT_EQ(run.factory->made("ACT"), 1);
    EXPECT_EQ(run.log->count("Processing of logic node J started"), 2u);
    EXPECT_EQ(run.log->count("Scheduling evaluation of next nodes: [\"ACT\"]"), 1u);
}

// Each of the four graphs ends without an explicit action and counts as an action completion. The
// OR node with no predecessors is the exception: it fails with a restart and never builds A.
TEST(EvaluationEngine, TerminalNodesOfEveryKindEndInSuccess) {
    struct Case {
        const char* name;
        std::vector<Node> nodes;
    };
    const std::vector<Case> cases = {
        {"AND over no predecessors",
         {initialNode({"L"}), logicNode("L", LogicType::andLogic, {}, {"A"}), actionNode("A")}},
        {"evaluation node without successors", {initialNode({"E"}), evaluationNode("E", {})}},
        {"dismissed alert", {initialNode({"N"}), alertNode("N", {{"yes", {"A"}}}), actionNode("A")}},
        {"logic node without successors", {initialNode({"L"}), logicNode("L", LogicType::andLogic, {}, {})}},
    };
    for (const auto& c : cases) {
        Evaluation run(logicOf(c.nodes));
        EXPECT_EQ(show(run.evaluate()), "success") << c.name;
        EXPECT_EQ(run.log->count("Action node completed successfully"), 1u) << c.name;
    }
    Evaluation run(
        logicOf({initialNode({"L"}), logicNode("L", LogicType::orLogic, {}, {"A"}), actionNode("A")}));
    EXPECT_EQ(show(run.evaluate()), "failure(or logic conditions not satisfied, true)")
        << "OR over no predecessors";
    EXPECT_EQ(run.factory->made("A"), 0);
}

// With only W waiting, cancelling yields W's own not-found failure with restart. When MISS has
// already failed without restart, that held failure is returned instead.
TEST(EvaluationEngine, CancellingTheRunEndsWaitingBranchesWithTheHeldFailure) {
    struct Case {
        bool earlierMissWithoutRestart;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {false, "failure(Value not found: W cancelled, true)"},
        {true, "failure(Value not found: sampled out, false)"},
    };
    for (const auto& c : cases) {
        std::vector<NodeId> entry{"W"};
        if (c.earlierMissWithoutRestart) entry.push_back("MISS");
        Evaluation run(logicOf({initialNode(entry), evaluationNode("W", {"A"}), evaluationNode("MISS", {"A"}),
                                actionNode("A")}));
        run.factory->script("W", {ResolverResult::success({}), Gate::make()});
        run.factory->script("MISS", {failing("sampled out", false), nullptr});

        auto handle = run.start();
        // The wait makes sure W's resolver exists, and that MISS has finished when it is in the
        // graph, so the held failure is in place before the cancel.
        ASSERT_TRUE(tvmtest::waitUntil([&] {
            return run.factory->made("W") == 1 &&
                   (!c.earlierMissWithoutRestart || run.factory->childFinished("MISS"));
        }));
        handle.cancel();
        ASSERT_TRUE(tvmtest::waitUntil([&] { return handle.isFinished(); }));

        EXPECT_EQ(show(resultOf(handle)), c.expected);
        EXPECT_EQ(run.factory->alive(), 0);
    }
}

// The exact sequence of log messages is fixed for a one-evaluation, one-action path. Every line
// must carry the node-processing tag and the intercept metadata, and none may be an error.
TEST(EvaluationEngine, EveryLineCarriesTheTagAndTheInterceptId) {
    Evaluation run(logicOf({initialNode({"E"}), evaluationNode("E", {"A"}), actionNode("A")}));
    EXPECT_EQ(show(run.evaluate()), "success");
    EXPECT_EQ(
        run.log->messages(),
        (std::vector<std::string>{
            "Evaluation engine initialization succeeded", "Scheduling evaluation of next nodes: [\"E\"]",
            "Processing of evaluation node E started", "Scheduling evaluation of next nodes: [\"A\"]",
            "Processing of action node A started", "Action node completed successfully"}));
    for (const auto& line : run.log->lines()) {
        EXPECT_EQ(line.tag, LogTag::nodeProcessing) << line.message;
        EXPECT_EQ(line.metadata, kMetadata) << line.message;
        EXPECT_FALSE(line.error) << line.message;
    }
}

// A resolver that throws for E turns into an invalid result whose reason names E. The waiting W is
// cancelled exactly once.
TEST(EvaluationEngine, AFaultInsideProcessingBecomesAnInvalidResultNotAnException) {
    Evaluation run(logicOf(
        {initialNode({"E", "W"}), evaluationNode("E", {"A"}), evaluationNode("W", {"A"}), actionNode("A")}));
    run.factory->throwFor("E");
    run.factory->script("W", {ResolverResult::success({}), Gate::make()});
    const auto result = run.evaluate();
    const auto* invalid = std::get_if<EvaluationResult::Invalid>(&result.value);
    ASSERT_NE(invalid, nullptr) << show(result);
    EXPECT_NE(invalid->reason.find("E"), std::string::npos);
    EXPECT_EQ(run.factory->cancelled("W"), 1);
}

// A chain 1500 evaluation nodes long, and an INIT node with 1500 direct successors, must both
// finish. The chain's last node must be made exactly once.
TEST(EvaluationEngine, ALongChainAndAWideFanOutRunWithoutRecursion) {
    constexpr int kLength = 1500;
    std::vector<Node> chain{initialNode({"E0"})};
    for (int i = 0; i < kLength; ++i)
        chain.push_back(
            evaluationNode("E" + std::to_string(i), {i + 1 < kLength ? "E" + std::to_string(i + 1) : "A"}));
    chain.push_back(actionNode("A"));
    Evaluation run(logicOf(std::move(chain)));
    EXPECT_EQ(show(run.evaluate()), "success");
    EXPECT_EQ(run.factory->made("E" + std::to_string(kLength - 1)), 1);

    std::vector<NodeId> wide;
    std::vector<Node> fan;
    for (int i = 0; i < kLength; ++i) {
        wide.push_back("F" + std::to_string(i));
        fan.push_back(evaluationNode(wide.back(), {"A"}));
    }
    fan.push_back(initialNode(wide));
    fan.push_back(actionNode("A"));
    Evaluation fanRun(logicOf(std::move(fan)));
    // Whatever order they finish in, the one failure without restart is the answer.
    for (const auto& id : wide) fanRun.factory->script(id, {failing(id, id != wide.back()), nullptr});
    EXPECT_EQ(show(fanRun.evaluate()), "failure(Value not found: " + wide.back() + ", false)");
    // No resolver may still be alive once the fan-out run has finished.
    EXPECT_EQ(fanRun.factory->alive(), 0);
}
