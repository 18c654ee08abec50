/*
 * Checks two kinds of state in SessionStorageImpl. The automatic properties snapshot is replaced
 * whole by each set. Each per-key sampling roll keeps its first generated value until
 * clearSamplingRolls forgets all rolls. The concurrency tests race callers of one key against each
 * other and against clearing, and count how often the generators run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "PrivateSide/Common/Session/SessionStorageImpl.hpp"

using namespace tvm;

namespace {

// A full snapshot of six properties, which later assertions compare against after other calls.
const AutomaticPropertiesSnapshot kFullSnapshot{
    {AutomaticProperties::sdkVersion, "3.1.0"}, {AutomaticProperties::appVersion, "7.2"},
    {AutomaticProperties::deviceId, "Unknown"}, {AutomaticProperties::deviceModel, "x86_64"},
    {AutomaticProperties::platform, "iOS"},     {AutomaticProperties::operatingSystem, "iOS 12"},
};

TEST(SessionStorageSnapshot, IsEmptyUntilSetThenReplacedWholeNeverMerged) {
    SessionStorageImpl storage;
    EXPECT_TRUE(storage.automaticPropertiesSnapshot().empty());

    storage.setAutomaticPropertiesSnapshot(kFullSnapshot);
    EXPECT_EQ(storage.automaticPropertiesSnapshot(), kFullSnapshot);

    // A later capture replaces every entry: what it lacks is gone, not kept from the first.
    storage.setAutomaticPropertiesSnapshot({{AutomaticProperties::platform, "iOS"}});
    const AutomaticPropertiesSnapshot expected{{AutomaticProperties::platform, "iOS"}};
    EXPECT_EQ(storage.automaticPropertiesSnapshot(), expected);
}

TEST(SessionStorageSamplingRolls, FirstGeneratorWinsUntilForgottenAndKeysAreIndependent) {
    SessionStorageImpl storage;
    storage.setAutomaticPropertiesSnapshot(kFullSnapshot);
    int laterCalls = 0;
    const auto later = [&] {
        ++laterCalls;
        return 99.0;
    };

    // The first call for a key runs its generator and stores 25.5. Later calls return that value
    // without calling their own generator, as laterCalls staying 0 shows.
    EXPECT_EQ(storage.samplingRoll("intercept-a", [] { return 25.5; }), 25.5);
    EXPECT_EQ(storage.samplingRoll("intercept-a", later), 25.5);
    EXPECT_EQ(laterCalls, 0);

    // Another intercept draws its own roll and leaves the first one alone.
    EXPECT_EQ(storage.samplingRoll("intercept-b", [] { return 70.0; }), 70.0);
    EXPECT_EQ(storage.samplingRoll("intercept-a", later), 25.5);
    // Keys are exact: letter case makes another intercept.
    EXPECT_EQ(storage.samplingRoll("INTERCEPT-A", [] { return 1.0; }), 1.0);

    // After clearing, the next call for a key draws again. later runs once, and its 99.0 becomes
    // the stored roll.
    storage.clearSamplingRolls();
    EXPECT_EQ(storage.samplingRoll("intercept-a", later), 99.0);
    EXPECT_EQ(laterCalls, 1);
    EXPECT_EQ(storage.samplingRoll("intercept-b", [] { return 3.0; }), 3.0);
    // Forgetting the rolls leaves the snapshot alone.
    EXPECT_EQ(storage.automaticPropertiesSnapshot(), kFullSnapshot);
}

TEST(SessionStorageSamplingRolls, RacingCallersOfOneKeyShareOneDraw) {
    SessionStorageImpl storage;
    constexpr int kThreads = 8;
    std::atomic<int> draws{0};
    // The latch releases all eight threads at once so that their first calls overlap.
    std::latch start(kThreads);
    std::mutex mutex;
    std::set<double> answers;

    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Each thread would draw a different value: only one may ever be drawn.
            const double roll = storage.samplingRoll("intercept", [&, i] {
                draws.fetch_add(1);
                return static_cast<double>(i);
            });
            std::lock_guard lock(mutex);
            answers.insert(roll);
        });
    }
    for (auto& thread : threads) thread.join();

    // All eight threads see one generator run and one answer.
    EXPECT_EQ(draws.load(), 1);
    EXPECT_EQ(answers.size(), 1u);
}

// Draws are numbered from 1 by a shared counter, so any answer below 1 or above the count drawn so
// far was never drawn. Each clear lets in at most one new draw, so with 300 clears the count stays
// between 1 and 301.
TEST(SessionStorageSamplingRolls, UnderConcurrentClearingEachForgettingAllowsAtMostOneNewDraw) {
    SessionStorageImpl storage;
    constexpr int kRollers = 4;
    constexpr int kRollsPerThread = 2000;
    constexpr int kClears = 300;
    std::atomic<int> draws{0};
    std::atomic<int> outOfRange{0};
    std::latch start(kRollers + 1);

    std::vector<std::thread> threads;
    for (int i = 0; i < kRollers; ++i) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            for (int n = 0; n < kRollsPerThread; ++n) {
                const double roll = storage.samplingRoll("intercept", [&] {
                    // Numbered draws: every answer must be one that was actually drawn.
                    return static_cast<double>(draws.fetch_add(1) + 1);
                });
                // draws is read after the roll returns and only grows, so a roll that was really
                // drawn is never above it.
                if (roll < 1.0 || roll > draws.load()) outOfRange.fetch_add(1);
            }
        });
    }
    threads.emplace_back([&] {
        start.arrive_and_wait();
        for (int n = 0; n < kClears; ++n) storage.clearSamplingRolls();
    });
    for (auto& thread : threads) thread.join();

    EXPECT_GE(draws.load(), 1);
    EXPECT_LE(draws.load(), kClears + 1);
    EXPECT_EQ(outOfRange.load(), 0);

    // Once the clearing stops, the roll stays put.
    const double settled = storage.samplingRoll("intercept", [] { return -1.0; });
    EXPECT_EQ(storage.samplingRoll("intercept", [] { return -2.0; }), settled);
}

}  // namespace
