/*
 * Runs a complete evaluation engine, built by the factory on the process-wide event stream, and
 * drives it the way a host would: by reporting custom events or by cancelling it. Each test spawns
 * the engine's evaluation on the global executor. It polls the recording log until a node's
 * processing has started, then acts on the running task. It then checks the result variant, the
 * calls the fake feature received and the log lines.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PrivateSide/Common/EventStream/EventStream.hpp"
#include "PrivateSide/Core/EventReporter.hpp"
#include "PrivateSide/Engine/EvaluationEngineFactory.hpp"
#include "support/EngineTestSupport.hpp"
#include "support/RecordingLog.hpp"

using namespace tvm;
using namespace enginetest;

namespace {

/// The process-wide stream, released as a finished start-up run releases it.
std::shared_ptr<EventStream> liveSharedStream() {
    auto stream = EventStream::shared();
    // The flush task is driven to completion here, so no engine in a test starts while it is still
    // pending.
    runToEnd(stream->flush(0));
    return stream;
}

// Spawned results must be default-constructible: the result travels in an optional.
concurrency::TaskHandle<std::optional<EvaluationResult>> startEvaluation(
    std::shared_ptr<EvaluationEngineProtocol> engine) {
    auto body = [engine]() -> concurrency::Task<std::optional<EvaluationResult>> {
        auto result = co_await engine->evaluate();
        co_return result;
    };
    return concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(body));
}

}  // namespace

TEST(EngineRun, AReportedCustomEventLeadsToTheActionInEveryCycle) {
    auto stream = liveSharedStream();
    EventReporter reporter(stream, SystemClock::shared());
    auto log = std::make_shared<tvmtest::RecordingLog>();
    auto feature = std::make_shared<FakeVoCFeature>();
    EvaluationEngineFactory factory(
        ResolverServices{.eventStream = stream, .wallClock = SystemClock::shared(), .logger = log});
    // One graph for both cycles: each cycle gets a fresh node manager, so the second starts from pending.
    const auto logic =
        logicOf({initialNode({"E"}),
                 evaluationNode("E", {"ACT"}, EvaluationType::customEvent, textCondition("purchase")),
                 actionNode("ACT", ActionType::nativeAppFeedback, "naf-1")});

    for (int cycle = 1; cycle <= 2; ++cycle) {
        auto handle = startEvaluation(factory.makeEngine("icpt-run", logic, feature));
        // The expected count equals the cycle number because the log is shared across cycles.
        // Cycle 2 therefore waits for its own start line and not for the line left by cycle 1.
        ASSERT_TRUE(tvmtest::waitUntil([&] {
            return log->count("Processing of evaluation node E started") == static_cast<std::size_t>(cycle);
        }));
        reporter.reportEvent("checkout");  // another name: no match
        // The host reports until the condition's wait has begun; the first report it sees completes it.
        ASSERT_TRUE(tvmtest::waitUntil([&] {
            // Reports stop once the task has finished, so no stray "purchase" event reaches the
            // next cycle's engine.
            if (!handle.isFinished()) reporter.reportEvent("purchase");
            return handle.isFinished();
        }));
        const auto result = handle.result();
        ASSERT_TRUE(result && *result);
        EXPECT_TRUE(std::holds_alternative<EvaluationResult::Success>((*result)->value)) << "cycle " << cycle;
        // One fake feature serves both cycles and its call list keeps growing, so after cycle n it
        // holds exactly n calls.
        EXPECT_EQ(feature->calls().size(), static_cast<std::size_t>(cycle));
        EXPECT_EQ(feature->calls().back(), (FakeVoCFeature::Call{"displayNAF", "naf-1", "icpt-run"}));
    }
    EXPECT_TRUE(log->errors().empty());
}

// The cancel comes only after node B's processing has started, so it lands while the button-tap
// wait is in progress. The engine reports a not-found failure that asks for a restart, invokes no
// action and logs the failure once.
TEST(EngineRun, CancellingDuringAButtonWaitAnswersTheNotFoundFailureWithRestart) {
    auto stream = liveSharedStream();
    auto log = std::make_shared<tvmtest::RecordingLog>();
    auto feature = std::make_shared<FakeVoCFeature>();
    EvaluationEngineFactory factory(
        ResolverServices{.eventStream = stream, .wallClock = SystemClock::shared(), .logger = log});
    const auto logic = logicOf({initialNode({"B"}),
                                evaluationNode("B", {"ACT"}, EvaluationType::buttonTap, textCondition("buy")),
                                actionNode("ACT")});

    auto handle = startEvaluation(factory.makeEngine("icpt-run", logic, feature));
    ASSERT_TRUE(
        tvmtest::waitUntil([&] { return log->count("Processing of evaluation node B started") == 1; }));
    handle.cancel();
    ASSERT_TRUE(tvmtest::waitUntil([&] { return handle.isFinished(); }));

    const auto result = handle.result();
    ASSERT_TRUE(result && *result);
    const auto* failure = std::get_if<EvaluationResult::Failure>(&(*result)->value);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->reason, ResolverFailure::notFound("ButtonTapResolver cancelled").description());
    EXPECT_TRUE(failure->shouldRestartEngine);
    EXPECT_TRUE(feature->calls().empty());
    EXPECT_EQ(log->count("Evaluation finished with failure: Value not found: ButtonTapResolver cancelled"),
              1u);
}
