// Evaluation: how one run scales with the size of its graph, and what many runs that wait for the user
// cost while they wait (memory, never a thread each).

#include <benchmark/benchmark.h>

#include <fmt/format.h>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Engine/EvaluationEngine.hpp"
#include "PrivateSide/Engine/NodeManager.hpp"
#include "PrivateSide/Engine/ResolverFactoryProtocol.hpp"
#include "PrivateSide/Engine/Resolvers/ActionResolver.hpp"
#include "PrivateSide/Engine/Resolvers/ButtonTapResolver.hpp"
#include "platform/combine/PassthroughSubject.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "support/EngineTestSupport.hpp"
#include "support/Wait.hpp"

namespace {

using namespace tvm;

/// A resolver that decides at once.
class PassingResolver final : public Resolver {
public:
    // Finishes with an empty success on its first resume, so a condition built on it never
    // suspends.
    concurrency::Task<ResolverResult> resolve() override { co_return ResolverResult::success({}); }
};

using enginetest::CountingStream;

/// Conditions pass at once, or wait for a button tap on `stream`; actions are shown at once.
class BenchResolverFactory final : public ResolverFactoryProtocol {
public:
    // With no stream, every condition gets a PassingResolver; with one, every condition waits for
    // a matching tap on that stream.
    explicit BenchResolverFactory(std::shared_ptr<EventStreaming> stream = nullptr)
        : stream_(std::move(stream)) {}

    std::expected<std::unique_ptr<Resolver>, EvaluationError> makeResolver(const EvaluationNode& node,
                                                                           const std::string&) override {
        if (!stream_) return std::make_unique<PassingResolver>();
        // Relies on the node's condition being a leaf, which holds for every node made by
        // evaluation() below.
        return std::make_unique<ButtonTapResolver>(node.condition.asLeaf()->condition, stream_);
    }
    std::unique_ptr<Resolver> makeActionResolver(const ActionNode&, const std::string&) override {
        // The display step answers DisplaySuccess at once, so reaching the action ends the run.
        auto shown = []() -> concurrency::Task<DisplayResult> { co_return DisplaySuccess{}; };
        return std::make_unique<ActionResolver>(std::move(shown));
    }
    std::unique_ptr<Resolver> makeNativeAlertResolver(const NativeAlertNode&, const std::string&) override {
        return std::make_unique<PassingResolver>();
    }

private:
    std::shared_ptr<EventStreaming> stream_;
};

// Each evaluation node carries the same leaf condition, equal to "go", which is the value the
// waiting benchmark publishes.
Node evaluation(NodeId id, std::vector<NodeId> next) {
    return EvaluationNode{std::move(id), EvaluationType::buttonTap,
                          Condition::leaf("condition", {"", Operator::EQ, Operand::string("go")}),
                          std::move(next)};
}

/// Layers of a diamond: E(i) -> L(i), R(i) -> AND J(i) -> E(i+1); the last join leads to the action.
EvaluationLogic layeredGraph(int layers) {
    // Each layer adds four nodes, plus INIT and ACT, giving 4 × layers + 2 in all; Arg(312) gives
    // 1,250 and Arg(2500) gives 10,002.
    EvaluationLogic::Nodes nodes;
    auto add = [&nodes](Node node) {
        NodeId id = nodeId(node);
        nodes.emplace(std::move(id), std::move(node));
    };
    add(InitialNode{"INIT", {"E0"}});
    for (int i = 0; i < layers; ++i) {
        const std::string n = std::to_string(i);
        // Only the last join points to ACT; every earlier join leads into the next layer's E node.
        const std::string next = i + 1 < layers ? fmt::format("E{}", i + 1) : "ACT";
        add(evaluation("E" + n, {"L" + n, "R" + n}));
        add(evaluation("L" + n, {"J" + n}));
        add(evaluation("R" + n, {"J" + n}));
        // An AND join listing both L and R, so the next layer starts only after both branches
        // resolve.
        add(LogicalNode{"J" + n, LogicType::andLogic, {"L" + n, "R" + n}, {next}});
    }
    add(ActionNode{"ACT", ActionType::nativeAppFeedback, "a1"});
    return EvaluationLogic(std::move(nodes));
}

/// A logger at the production level: the engine's info lines are off.
std::shared_ptr<TovenmarkLogProtocol> quietLogger() {
    // Static, so every engine and node manager across all iterations shares one logger instead of
    // building one per run.
    static auto logger = std::make_shared<TovenmarkLog>(
        LogLevel::info, nullptr, TovenmarkLog::drawsFrom(foundation::RandomSource::system()),
        SystemClock::shared());
    return logger;
}

concurrency::TaskHandle<std::optional<EvaluationResult>> startEvaluation(
    std::shared_ptr<EvaluationEngine> engine) {
    // The lambda copies the shared pointer, keeping the engine alive for as long as the spawned
    // task runs.
    auto body = [engine]() -> concurrency::Task<std::optional<EvaluationResult>> {
        auto result = co_await engine->evaluate();
        co_return result;
    };
    // Runs on the global pool; callers poll isFinished and then read the result through succeeded.
    return concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(body));
}

bool succeeded(const concurrency::TaskHandle<std::optional<EvaluationResult>>& handle) {
    const auto result = handle.result();
    // Passes only when the task produced a value, the engine returned an engaged optional, and
    // that result holds the Success alternative.
    return result && *result && std::holds_alternative<EvaluationResult::Success>((*result)->value);
}

int threadCount() {
    int count = 0;
    std::error_code error;
    // One entry per thread of this process; if the folder cannot be read, the iterator starts at
    // its end and the count is 0.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error))
        ++count;
    return count;
}

void BM_EvaluateLayeredGraph(benchmark::State& state) {
    const int layers = static_cast<int>(state.range(0));
    const auto logic = layeredGraph(layers);  // built once, shared by every run
    const auto nodes = static_cast<std::int64_t>(logic.nodes().size());
    for (auto _ : state) {
        // A fresh manager and engine each iteration, so every timed run begins from INIT with no
        // state left from the previous one.
        auto manager = std::make_shared<NodeManager>(std::make_shared<BenchResolverFactory>(), "bench",
                                                     SystemClock::shared(), quietLogger());
        auto engine = std::make_shared<EvaluationEngine>("bench", logic, manager, quietLogger());
        auto handle = startEvaluation(engine);
        while (!handle.isFinished()) std::this_thread::yield();
        if (!succeeded(handle)) state.SkipWithError("the evaluation did not succeed");
    }
    // N is the node count, not the layer count, so the oN fit is per node.
    state.SetComplexityN(nodes);
    state.SetItemsProcessed(state.iterations() * nodes);
    state.counters["nodes"] = static_cast<double>(nodes);
}
// 1,250 to 10,002 nodes.
BENCHMARK(BM_EvaluateLayeredGraph)
    ->Arg(312)
    ->Arg(625)
    ->Arg(1250)
    ->Arg(2500)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5)
    ->Complexity(benchmark::oN);

void BM_ThousandEvaluationsWaitingForOneEvent(benchmark::State& state) {
    constexpr std::size_t kWaiting = 1000;
    const auto logic = [] {
        EvaluationLogic::Nodes nodes;
        nodes.emplace("INIT", InitialNode{"INIT", {"TAP"}});
        nodes.emplace("TAP", evaluation("TAP", {"ACT"}));
        nodes.emplace("ACT", ActionNode{"ACT", ActionType::nativeAppFeedback, "a1"});
        return EvaluationLogic(std::move(nodes));
    }();
    // The pool's configured size, the bound the waiting runs must stay within.
    const int poolSize = static_cast<int>(concurrency::GlobalExecutor::threadCount());
    int mostPoolThreads = 0;
    int mostThreads = 0;
    for (auto _ : state) {
        auto stream = std::make_shared<CountingStream>();
        std::vector<concurrency::TaskHandle<std::optional<EvaluationResult>>> runs;
        runs.reserve(kWaiting);
        // Each run has its own manager and name, but all share one stream, so one publish reaches
        // every waiting condition.
        for (std::size_t i = 0; i < kWaiting; ++i) {
            auto manager = std::make_shared<NodeManager>(std::make_shared<BenchResolverFactory>(stream),
                                                         "bench-" + std::to_string(i), SystemClock::shared(),
                                                         quietLogger());
            runs.push_back(startEvaluation(std::make_shared<EvaluationEngine>(
                "bench-" + std::to_string(i), logic, manager, quietLogger())));
        }
        while (stream->subscribers() < kWaiting) std::this_thread::yield();
        // Maximums are kept over all iterations and compared with poolSize after the loop.
        mostPoolThreads =
            std::max(mostPoolThreads, tvmtest::countThreadsNamed(concurrency::GlobalExecutor::threadName));
        mostThreads = std::max(mostThreads, threadCount());

        // One tap whose value "go" meets every run's condition, releasing all 1,000 at once.
        stream->publish(ButtonTapEvent{0, "go", DetectionType::manual});
        for (const auto& run : runs) {
            while (!run.isFinished()) std::this_thread::yield();
            if (!succeeded(run)) state.SkipWithError("a waiting evaluation did not succeed");
        }
    }
    // Fails the benchmark if, in any iteration, waiting took more named pool threads than the
    // pool's size.
    if (mostPoolThreads > poolSize) state.SkipWithError("waiting evaluations took threads beyond the pool");
    state.counters["poolSize"] = poolSize;
    state.counters["poolThreadsWhileWaiting"] = mostPoolThreads;
    state.counters["processThreadsWhileWaiting"] = mostThreads;
    // Items are finished evaluations, 1,000 per iteration, so 3 iterations report 3,000.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kWaiting));
}
BENCHMARK(BM_ThousandEvaluationsWaitingForOneEvent)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
