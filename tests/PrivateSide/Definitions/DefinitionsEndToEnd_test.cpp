/*
 * Drives one intercept from the emulator's fixtures to a displayed feedback. The configuration is
 * fetched first because its brand and project ids build the intercept client. The two fetched
 * definitions are mapped, which keeps one and logs the other as refused. The kept intercept's
 * evaluation logic becomes an engine that runs on the global executor while the test reports
 * events through the shared event stream. The recording log is shared by the mapper and the
 * engine, so it shows both the refusal and the moment evaluation reaches its waiting node.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "PrivateSide/Common/EventStream/EventStream.hpp"
#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Core/EventReporter.hpp"
#include "PrivateSide/Definitions/InterceptApiClient.hpp"
#include "PrivateSide/Definitions/InterceptMapper.hpp"
#include "PrivateSide/Definitions/SdkConfigApiClient.hpp"
#include "PrivateSide/Engine/EvaluationEngineFactory.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/URLSession.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "support/DefinitionsTestSupport.hpp"
#include "support/FrameworkRig.hpp"
#include "support/Paths.hpp"
#include "support/Wait.hpp"
#include "tools/emulator/Emulator.hpp"

using namespace tvm;
using namespace definitionstest;

namespace {}  // namespace

TEST(DefinitionsEndToEnd, AFetchedDefinitionIsEvaluatedAgainstTheEventsTheHostReports) {
    // Set before the emulator and clients are created, so every later read of the device's system
    // version sees this value.
    uikit::UIDevice::current().setSystemVersion("17.2");
    emulator::Emulator emu;
    ASSERT_TRUE(emu.start());
    const auto loaded = emu.loadFixtures((tvmtest::fixturesDir() / "definitions").string());
    // On a fixture load failure the error text is printed with the assertion.
    ASSERT_TRUE(loaded) << loaded.error();

    auto log = std::make_shared<tvmtest::RecordingLog>();
    const auto environment = tvmtest::makeTestEnvironment(emu.baseUrl(), log);

    // Configuration, then the definitions of the brand and project it names, then the mapping.
    SdkConfigApiClient configClient("sdk-key", environment.makeServiceClientBase());
    // The intercept client below cannot be built until this succeeds, since its brand and project
    // ids come from the configuration.
    const auto configuration = runTask(configClient.getSdkConfig());
    ASSERT_TRUE(configuration.has_value()) << configuration.error().errorMessage();
    InterceptApiClient interceptClient(configuration->brandId, configuration->projectId,
                                       environment.makeServiceClientBase());
    const auto definitions = runTask(interceptClient.getInterceptDefinitions(*configuration));
    // Both fixture definitions arrive, but the mapper drops the one with the DELAY node, leaving a
    // single intercept.
    ASSERT_EQ(definitions.size(), 2u);
    const auto intercepts = InterceptMapper(log).mapIntercepts(definitions);
    ASSERT_EQ(intercepts.size(), 1u);
    const Intercept& intercept = intercepts.front();
    EXPECT_EQ(intercept.interceptId, "SI_purchase");
    EXPECT_EQ(intercept.projectId, "ZN_demo");
    EXPECT_EQ(intercept.actions,
              (std::vector<ActionNode>{{"", ActionType::nativeAppFeedback, "NAF_purchase"}}));
    // The refusal is logged once, with metadata holding the rendered error and the id of the
    // refused intercept.
    const auto refused = log->linesWith("Failed to map intercept due to an unknown or unsupported node type");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].metadata,
              (LogMetadata{{"error", R"(unknownNodeType("DELAY"))"}, {"interceptId", "SI_unsupported"}}));

    // Evaluated with the process-wide event stream, released as a finished start-up run releases it.
    auto stream = EventStream::shared();
    // The stream is process-wide, so it is flushed before this test reports anything into it.
    runTask(stream->flush(0));
    EventReporter reporter(stream, SystemClock::shared());
    auto feature = std::make_shared<tvmtest::FakeVoCFeature>();
    EvaluationEngineFactory factory(
        ResolverServices{.eventStream = stream, .wallClock = SystemClock::shared(), .logger = log});
    auto engine = factory.makeEngine(intercept.interceptId, intercept.evaluationLogic, feature);
    // The engine is captured by value, so the task that spawn runs holds its own reference to it.
    auto evaluate = [engine]() -> concurrency::Task<std::optional<EvaluationResult>> {
        auto result = co_await engine->evaluate();
        co_return result;
    };
    auto handle = concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(evaluate));

    // Reports made before this log line appears could arrive before the engine is listening for
    // the purchase node.
    ASSERT_TRUE(tvmtest::waitUntil(
        [&] { return log->count("Processing of evaluation node purchase started") == 1; }));
    reporter.reportEvent("checkout");  // another name: no match
    // The host reports until the condition's wait has begun; the first report it sees completes it.
    ASSERT_TRUE(tvmtest::waitUntil([&] {
        if (!handle.isFinished()) reporter.reportEvent("purchase");
        return handle.isFinished();
    }));
    // The result is an optional around an optional, and both levels must be filled for the
    // evaluation to have produced an outcome.
    const auto result = handle.result();
    ASSERT_TRUE(result && *result);
    EXPECT_TRUE(std::holds_alternative<EvaluationResult::Success>((*result)->value));
    // A single displayNAF call carrying the action's id and the intercept id shows that the mapped
    // action reached the feature.
    EXPECT_EQ(feature->calls(),
              (std::vector<tvmtest::FakeVoCFeature::Call>{{"displayNAF", "NAF_purchase", "SI_purchase"}}));
}
