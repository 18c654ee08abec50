#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "PrivateSide/Definitions/InterceptApiClient.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "support/StartupRunSupport.hpp"
#include "support/Wait.hpp"

using namespace std::chrono_literals;

namespace {

using startuptest::StartupRig;

std::size_t definitionRequests(const emulator::Emulator& emu) {
    const auto requests = emu.requests();
    return static_cast<std::size_t>(std::ranges::count_if(requests, [](const emulator::RecordedRequest& r) {
        return r.path().starts_with("/mobile-sdk/v1/project/P1/intercepts/");
    }));
}

TEST(StartupScaling, DelayedDefinitionsAreFetchedTogetherSoTheRunTakesAboutTheSlowestFetch) {
    constexpr std::size_t kIntercepts = 100;
    constexpr auto kDelay = 50ms;
    std::chrono::steady_clock::duration undelayed{};
    {
        StartupRig rig(kIntercepts, 0ms);
        const auto wall = rig.runStartup();
        ASSERT_TRUE(wall.has_value()) << "the start-up run did not start every evaluation";
        undelayed = *wall;
    }
    StartupRig rig(kIntercepts, kDelay);
    const auto wall = rig.runStartup();
    ASSERT_TRUE(wall.has_value()) << "the start-up run did not start every evaluation";
    EXPECT_EQ(definitionRequests(rig.emu), kIntercepts);
    EXPECT_GE(*wall, kDelay);  // no run beats one delayed fetch
    // Fetched one after another, the delays alone would add 100 x 50 ms = 5 s; fetched together they add
    // about one delay. The run's own work takes 0.5 to 3 s under the sanitizers on a loaded machine and
    // varies from one run to the next by up to a second, so the bound is the undelayed run plus half the
    // serial sum: it still fails when no more than two fetches overlap.
    EXPECT_LT(*wall, undelayed + kIntercepts * kDelay / 2)
        << "undelayed " << std::chrono::duration_cast<std::chrono::milliseconds>(undelayed).count()
        << " ms, delayed " << std::chrono::duration_cast<std::chrono::milliseconds>(*wall).count() << " ms";
}

TEST(StartupScaling, ThousandWaitingInterceptsCostNoThreadBeyondThePool) {
    startuptest::raiseOpenFileLimit();
    constexpr std::size_t kIntercepts = 1000;
    const auto poolSize = static_cast<int>(concurrency::GlobalExecutor::threadCount());
    // Without the 1,000 initiation reports, which are not what this is about, the run is twice as fast.
    StartupRig rig(kIntercepts, 0ms, false);
    ASSERT_TRUE(rig.runStartup().has_value()) << "the start-up run did not start every evaluation";
    ASSERT_TRUE(rig.waitUntilAllWait()) << rig.events->subscribers() << " evaluations wait";
    EXPECT_EQ(tvmtest::countThreadsNamed(concurrency::GlobalExecutor::threadName), poolSize);
    // Going to the background ends every wait.
    EXPECT_TRUE(rig.stop());
}

}  // namespace

namespace {

/// This process's resident memory in MiB (VmRSS), 0 when it cannot be read.
double residentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024;
    }
    return 0;
}

}  // namespace

// Definitions whose replies never end fail at their kind's limit: the start-up holds bounded memory
// meanwhile (each such reply used to buffer up to 64 MB) and starts the well-formed ones.
TEST(StartupScaling, DefinitionRepliesThatNeverEndHoldBoundedMemoryAndTheOthersStart) {
    constexpr std::size_t kEndless = 40;
    constexpr std::size_t kWellFormed = 20;
    StartupRig rig(kEndless + kWellFormed, 0ms);
    for (std::size_t i = 0; i < kEndless; ++i) {
        rig.emu.script("GET", "/mobile-sdk/v1/project/P1/intercepts/SI_" + std::to_string(i),
                       emulator::Reply{.endlessBody = true});
    }
    const double before = residentMiB();
    std::atomic<double> peak{before};
    std::atomic<bool> sampling{true};
    std::thread sampler([&] {
        while (sampling.load()) {
            peak.store(std::max(peak.load(), residentMiB()));
            std::this_thread::sleep_for(5ms);
        }
    });
    rig.orchestrator->initialize("key", rig.window, TovenmarkConfiguration(false, false, false));
    const bool ended = concurrency::MainLoop::shared().runUntil(
        [&] { return rig.orchestrator->pendingLifecycleJobs() == 0; }, 120s);
    sampling.store(false);
    sampler.join();
    ASSERT_TRUE(ended) << "the start-up run did not end";

    EXPECT_EQ(rig.log->linesWith("SDK successfully initialized.").size(), 1u);
    EXPECT_EQ(rig.orchestrator->activeEvaluationTaskCount(), kWellFormed);
    EXPECT_EQ(rig.log->linesWith(std::string(tvm::InterceptApiClient::failureMessage)).size(), kEndless);
    // Each endless reply stops at the definition limit (2 MiB): 80 MiB for the 40, plus the run's own
    // work under the sanitizers. Unbounded, the 40 reached 1.5 GB.
    // ThreadSanitizer's shadow memory multiplies what every allocation costs in resident memory.
#if defined(__SANITIZE_THREAD__)
    constexpr double kBoundMiB = 1000.0;
#else
    constexpr double kBoundMiB = 400.0;
#endif
    const double growth = peak.load() - before;
    EXPECT_LT(growth, kBoundMiB) << "resident memory grew by " << growth << " MiB";
    EXPECT_TRUE(rig.stop());
}

// Definitions that cannot be had (replies that never end, replies of 60 MB with and without their length
// declared) do not hold back the others: each fails at its limit, the start-up starts the rest well
// within 10 s, and the main loop is never held long meanwhile.
TEST(StartupScaling, DefinitionsThatCannotBeHadDoNotHoldBackTheOthers) {
    constexpr std::size_t kEndless = 12;
    constexpr std::size_t kHugeDeclared = 4;
    constexpr std::size_t kHugeUndeclared = 4;
    constexpr std::size_t kWellFormed = 10;
    constexpr std::size_t kBad = kEndless + kHugeDeclared + kHugeUndeclared;
    StartupRig rig(kBad + kWellFormed, 0ms);
    rig.serveHostileDefinitions(kEndless, kHugeDeclared, kHugeUndeclared);
    startuptest::MainLoopStallProbe probe;
    const auto wall = rig.runStartupToItsEnd(30s);
    ASSERT_TRUE(wall.has_value()) << "the start-up run did not end";
    EXPECT_LT(*wall, 10s);
    EXPECT_EQ(rig.orchestrator->activeEvaluationTaskCount(), kWellFormed);
    const auto failures = rig.log->linesWith(std::string(tvm::InterceptApiClient::failureMessage));
    EXPECT_EQ(failures.size(), kBad);
    const auto tooLarge = tvm::ApiError::networkError(foundation::URLErrorCode::dataLengthExceedsMaximum);
    for (const auto& line : failures) {
        std::string error;
        for (const auto& [key, value] : line.metadata) {
            if (key == "error") error = value;
        }
        EXPECT_EQ(error, tooLarge.errorMessage());
    }
    // Release builds keep it under 50 ms (see the start-up benchmark); the sanitizers and a machine
    // shared with other builds stretch every slice.
    EXPECT_LT(probe.longest(), 250ms)
        << std::chrono::duration_cast<std::chrono::milliseconds>(probe.longest()).count() << " ms at once";
    EXPECT_TRUE(rig.stop());
}
