#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "PrivateSide/Core/StartupRunSupport.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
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
