/*
 * Tests the recording guard of TovenmarkSR and the view-controller base that runs it on every
 * appearance and disappearance. checkCanRecord logs an error when there is no orchestrator, or
 * when the orchestrator's session-state holder reports Stopped. Further tests cover the lifecycle
 * log lines of shared and local instances, forwarding to a remote log at level none, and the
 * format of the optimized image renderer. Output is captured either through a RecordingLog passed
 * in directly or by installing a capturing OS log sink for one test's scope. Some tests change the
 * shared logger's level.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Kelvo/LegacyPublicSide/TovenmarkSR.hpp"
#include "PrivateSide/Kelvo/LegacyPublicSide/TovenmarkViewController.hpp"
#include "PrivateSide/Kelvo/Recording/OptimizedImageRenderer.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/oslog/LogSink.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/LogTestSupport.hpp"
#include "support/RecordingLog.hpp"
#include "support/RecordingRemoteLog.hpp"
#include "support/Wait.hpp"

using namespace tvm;
using tvmtest::RecordedLine;
using tvmtest::RecordingLog;

namespace {

// kNotInitialized is the record the guard writes when it has no orchestrator. kNotStarted is
// written when the orchestrator's session is Stopped.
const RecordedLine kNotInitialized{
    true, LogTag::signal, "Can't record any events. Not initialized.", {}, true};
const RecordedLine kNotStarted{
    true, LogTag::signal, "Can't record any events. Session not started.", {}, true};

using tvmtest::settleUntil;

// A screen of the host built on the replay base, as an integration would subclass it.
class HostScreen : public TovenmarkViewController {
public:
    // Registers a subclass named "ReplayTestHostScreen" whose superclass is the base's class
    // object, and hands it the given replay instance to guard through.
    explicit HostScreen(std::shared_ptr<TovenmarkSR> replay)
        : TovenmarkViewController(
              objc::classNamed("ReplayTestHostScreen", TovenmarkViewController::classObject()),
              std::move(replay)) {}
};

}  // namespace

// Without an orchestrator every call logs again, with no de-duplication. The accessors return
// null, while the class accessors still report the default Orchestrator and TimelineEventDetector
// types.
TEST(TovenmarkSR, GuardWithoutOrchestratorLogsNotInitializedEveryTime) {
    auto log = std::make_shared<RecordingLog>();
    const TovenmarkSR replay(log, nullptr);
    replay.checkCanRecord();
    replay.checkCanRecord();
    EXPECT_EQ(log->errors(), (std::vector{kNotInitialized, kNotInitialized}));
    EXPECT_EQ(replay.orchestrator(), nullptr);
    EXPECT_EQ(replay.timelineEventDetector(), nullptr);
    EXPECT_EQ(replay.orchestratorClass(), typeid(Orchestrator));
    EXPECT_EQ(replay.timelineEventDetectorClass(), typeid(TimelineEventDetector));
}

// Of the four states, only Stopped produces a record. Starting, Started and Paused all pass the
// guard silently.
TEST(TovenmarkSR, GuardWithOrchestratorComplainsOnlyWhenTheSessionIsStopped) {
    const KelvoConfiguration configuration{};
    const RemoteSessionInfo session{"s", 1};
    const std::vector<std::pair<SessionState, std::vector<RecordedLine>>> cases{
        {{SessionState::Stopped{}}, {kNotStarted}},
        {{SessionState::Started{session, configuration}}, {}},
        {{SessionState::Paused{session, configuration}}, {}},
        {{SessionState::Starting{}}, {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Each case gets a fresh log and holder, so records from one state cannot leak into the
        // next.
        auto log = std::make_shared<RecordingLog>();
        auto holder = std::make_shared<SessionStateHolder>(cases[i].first);
        const TovenmarkSR replay(log, nullptr, std::make_shared<Orchestrator>(holder));
        replay.checkCanRecord();
        // The cases have no names, so the index is printed on failure.
        EXPECT_EQ(log->errors(), cases[i].second) << "case " << i;
    }
}

// Each presentation runs the guard from the appearance callback and each dismissal runs it again
// from the disappearance callback. Having no orchestrator, every run logs Not initialized.
TEST(TovenmarkSR, EveryAppearanceAndDisappearanceRunsTheGuardThenThePlatformMethod) {
    auto log = std::make_shared<RecordingLog>();
    auto replay = std::make_shared<TovenmarkSR>(log, nullptr);
    auto window = std::make_shared<uikit::UIWindow>(uikit::CGRect::make(0, 0, 390, 844));
    window->setHidden(false);
    auto home = std::make_shared<uikit::UIViewController>();
    window->setRootViewController(home);

    // A fresh screen is used in each round. After round r appears there are 2r−1 errors, and after
    // it is dismissed there are 2r. For round 2 that is 3, then 4.
    for (int round = 1; round <= 2; ++round) {
        auto screen = std::make_shared<HostScreen>(replay);
        home->present(screen, true);
        // Presentation is animated, so the test waits through settleUntil until the screen reports
        // that it has appeared.
        ASSERT_TRUE(settleUntil([&] { return screen->isAppeared(); }));
        EXPECT_EQ(log->errors().size(), std::size_t(2 * round - 1));
        home->dismiss(true);
        // Waits both for the screen to disappear and for the presenter to drop it, so the next
        // round can present again from `home`.
        ASSERT_TRUE(settleUntil([&] { return !screen->isAppeared() && !home->presentedViewController(); }));
        EXPECT_EQ(log->errors().size(), std::size_t(2 * round));
    }
    EXPECT_EQ(log->errors(), std::vector<RecordedLine>(4, kNotInitialized));
    EXPECT_TRUE(HostScreen(replay).isKindOfClass(TovenmarkViewController::classObject()));
    EXPECT_EQ(TovenmarkViewController::classObject().name(), "TovenmarkViewController");
    EXPECT_EQ(TovenmarkViewController::classObject().superclass(), &uikit::UIViewController::classObject());
}

// Calls the appearance methods directly on a default-constructed controller, and isAppeared is
// false after the pair. At debug level the sink receives two guard lines under SIGNAL and one
// TovenmarkSR initialization line under MEMORY_USE.
TEST(TovenmarkSR, DefaultControllerGuardsThroughTheSharedEntryPoint) {
    auto sink = std::make_shared<oslog::CapturingLogSink>();
    oslog::ScopedLogSink installed(sink);
    TovenmarkLog::shared()->setLogLevel(LogLevel::debug);
    TovenmarkViewController controller;
    controller.viewDidAppear(false);
    controller.viewDidDisappear(false);
    EXPECT_FALSE(controller.isAppeared());
    EXPECT_EQ(sink->messages("SIGNAL"),
              (std::vector<std::string>(2, "[T-TVM][SIGNAL] Can't record any events. Not initialized.")));
    EXPECT_EQ(sink->messages("MEMORY_USE"),
              (std::vector<std::string>{"[T-TVM][MEMORY_USE] Succesfully initialized: TovenmarkSR"}));
}

// The shared instance is created while the level is info, so its debug lifecycle line is not
// written. Raising the level and asking again returns the same instance and still writes nothing.
// The shared instance's remote logger is the shared log's remote error log.
TEST(TovenmarkSR, SharedInstanceLogsItsLifecycleLineOnceAtDebugOnly) {
    auto sink = std::make_shared<oslog::CapturingLogSink>();
    oslog::ScopedLogSink installed(sink);
    TovenmarkLog::shared()->setLogLevel(LogLevel::info);
    const auto first = TovenmarkSR::shared();
    TovenmarkLog::shared()->setLogLevel(LogLevel::debug);
    EXPECT_EQ(TovenmarkSR::shared(), first);
    EXPECT_TRUE(sink->messages("MEMORY_USE").empty());
    EXPECT_EQ(first->remoteLogger(), TovenmarkLog::shared()->remoteErrorLog());
}

// An instance constructed and destroyed inside the block writes its initialized line and then its
// deinitialized line, in that order.
TEST(TovenmarkSR, ReleasedInstanceLogsDeinitialization) {
    auto sink = std::make_shared<oslog::CapturingLogSink>();
    oslog::ScopedLogSink installed(sink);
    auto log = tvmtest::makeFrameworkLog(LogLevel::debug);
    { const TovenmarkSR replay(log, nullptr); }
    EXPECT_EQ(sink->messages("MEMORY_USE"),
              (std::vector<std::string>{"[T-TVM][MEMORY_USE] Succesfully initialized: TovenmarkSR",
                                        "[T-TVM][MEMORY_USE] Succesfully deinitialized: TovenmarkSR"}));
}

// At level none the local sink receives nothing, yet the guard's message still reaches the remote
// log. The test waits for it through waitUntil rather than checking at once.
TEST(TovenmarkSR, AtLevelNoneTheGuardWritesNothingButStillForwards) {
    auto sink = std::make_shared<oslog::CapturingLogSink>();
    oslog::ScopedLogSink installed(sink);
    auto remote = std::make_shared<tvmtest::RecordingRemoteLog>();
    auto log = std::make_shared<TovenmarkLog>(
        LogLevel::none, std::make_shared<OSLoggers>(), [](int) { return 0; }, tvm::SystemClock::shared());
    log->setRemoteErrorLog(remote);
    const TovenmarkSR replay(log, remote);
    replay.checkCanRecord();
    ASSERT_TRUE(tvmtest::waitUntil([&] { return !remote->messages().empty(); }));
    EXPECT_EQ(remote->messages(), (std::vector<std::string>{"Can't record any events. Not initialized."}));
    EXPECT_TRUE(sink->entries().empty());
}

// For a 390×844 size the renderer keeps that size, and its format uses scale 1, opaque drawing and
// the standard range.
TEST(TovenmarkSR, OptimizedRendererDrawsOnePixelPerPointOpaqueInStandardRange) {
    const OptimizedImageRenderer renderer({390, 844});
    EXPECT_EQ(renderer.size(), (uikit::CGSize{390, 844}));
    EXPECT_EQ(renderer.format().scale, 1.0);
    EXPECT_TRUE(renderer.format().opaque);
    EXPECT_EQ(renderer.format().preferredRange, uikit::UIGraphicsImageRendererFormat::Range::standard);
}
