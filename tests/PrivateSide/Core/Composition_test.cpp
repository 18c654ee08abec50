#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "PrivateSide/Common/Events/CustomEvent.hpp"
#include "PrivateSide/Core/Composition/CompositionRoot.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/RandomSource.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/UIWindowScene.hpp"
#include "support/EngineTestSupport.hpp"
#include "support/FakeClock.hpp"
#include "support/FrameworkRig.hpp"
#include "support/Wait.hpp"

namespace {

using namespace tvm;
using namespace enginetest;
using namespace std::chrono_literals;

// The framework composed on an environment of its own draws everything from it: the evaluation of a
// sampled intercept rolls the environment's random source and waits on the environment's stream.
TEST(Composition, AnEvaluationWaitsOnTheEnvironmentsStreamAndDrawsFromItsRandomSource) {
    auto log = std::make_shared<tvmtest::RecordingLog>();
    auto environment = tvmtest::makeTestEnvironment("", log);
    auto stream = std::make_shared<CountingStream>();
    auto random = std::make_shared<foundation::ScriptedRandomSource>(std::vector<std::int64_t>{},
                                                                     std::vector<double>{12.5});
    environment.eventStream = stream;
    environment.random = random;
    environment.clock = std::make_shared<tvmtest::FakeClock>(foundation::Date(5000));
    const auto services = makeRunServices(environment);

    auto feature = std::make_shared<tvmtest::FakeVoCFeature>();
    const auto logic =
        logicOf({initialNode({"S"}),
                 evaluationNode("S", {"E"}, EvaluationType::sampling,
                                ConditionDetail{"sampling", Operator::LTE, Operand::integer(50)}),
                 evaluationNode("E", {"ACT"}, EvaluationType::customEvent,
                                textCondition("purchase", Operator::EQ, "name")),
                 actionNode("ACT", ActionType::bigTovenmarkSurvey, "bts-1")});
    auto engine = services.evaluationEngineFactory->makeEngine("icpt", logic, feature);
    auto evaluate = [engine]() -> concurrency::Task<std::optional<EvaluationResult>> {
        auto result = co_await engine->evaluate();
        co_return result;
    };
    auto handle = concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(evaluate));

    ASSERT_TRUE(tvmtest::waitUntil([&] { return stream->subscribers() == 1; }));
    EXPECT_EQ(random->realRequests(),
              (std::vector<foundation::ScriptedRandomSource::RealRequest>{{0.0, 100.0}}));

    stream->publish(CustomEvent{std::string(CustomEvent::customEventKey), 1, "purchase"});
    ASSERT_TRUE(tvmtest::waitUntil([&] { return handle.isFinished(); }));
    const auto result = handle.result();
    ASSERT_TRUE(result && *result);
    EXPECT_TRUE(std::holds_alternative<EvaluationResult::Success>((*result)->value));
    EXPECT_EQ(feature->calls(),
              (std::vector<tvmtest::FakeVoCFeature::Call>{{"displayBTS", "bts-1", "icpt"}}));
}

// The host's first call builds the orchestrator on its own thread; what the start-up runs use is made
// later, once, on the pool, by the first job that needs it.
TEST(Composition, TheRunServicesAreMadeOnceAndOffTheHostsThread) {
    auto log = std::make_shared<tvmtest::RecordingLog>();
    const auto environment = tvmtest::makeTestEnvironment("", log);
    auto services =
        tvmtest::makeTestServices(environment, std::make_shared<foundation::NotificationCenter>());
    std::atomic<int> made{0};
    std::atomic<bool> madeOnMainThread{false};
    services.makeRunServices = [&, make = services.makeRunServices] {
        ++made;
        if (concurrency::MainLoop::isMainThread()) madeOnMainThread = true;
        return make();
    };
    auto orchestrator = std::make_shared<CoreOrchestrator>(std::move(services));
    EXPECT_EQ(made.load(), 0);

    orchestrator->initialize("key", std::make_shared<uikit::UIWindow>(),
                             TovenmarkConfiguration(false, false, false));
    // No service answers at this address, so the run ends at the configuration, after the capture of the
    // automatic properties has run before it.
    ASSERT_TRUE(concurrency::MainLoop::shared().runUntil(
        [&] { return log->count("Initialization failed: Could not fetch SDK configuration") == 1; }, 10s));
    EXPECT_EQ(made.load(), 1);
    EXPECT_FALSE(madeOnMainThread.load());
}

class KeyWindowLookup : public ::testing::Test {
protected:
    void TearDown() override {
        for (const auto& scene : app.connectedScenes()) app.disconnectScene(scene);
    }
    uikit::UIApplication& app = uikit::UIApplication::shared();
};

TEST_F(KeyWindowLookup, TheLastKeyWindowOfTheConnectedWindowScenesWins) {
    EXPECT_EQ(findKeyWindow(app), nullptr);
    auto plain = std::make_shared<uikit::UIScene>();  // not a window scene: never searched
    auto first = std::make_shared<uikit::UIWindowScene>();
    auto second = std::make_shared<uikit::UIWindowScene>();
    app.connectScene(first);
    app.connectScene(plain);
    app.connectScene(second);
    auto firstKey = uikit::UIWindow::make(first);
    auto firstOther = uikit::UIWindow::make(first);
    auto secondOther = uikit::UIWindow::make(second);
    auto secondKey = uikit::UIWindow::make(second);
    EXPECT_EQ(findKeyWindow(app), nullptr);  // windows, none key

    firstKey->makeKey();
    EXPECT_EQ(findKeyWindow(app), firstKey);
    secondKey->makeKey();  // each scene has its key window: the later one in the list wins
    EXPECT_EQ(findKeyWindow(app), secondKey);
    secondOther->makeKey();  // within a scene too, the key window is found wherever it stands
    EXPECT_EQ(findKeyWindow(app), secondOther);

    app.disconnectScene(second);
    EXPECT_EQ(findKeyWindow(app), firstKey);
    (void)firstOther;
}

}  // namespace
