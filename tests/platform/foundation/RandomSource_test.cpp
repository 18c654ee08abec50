/*
 * Checks the shared system random source for range, coverage, edge bounds and use from several
 * threads, and the scripted source that tests use to dictate draws. Integer draws include both
 * bounds and real draws exclude the top. The scripted source clamps or replaces each scripted
 * answer to fit the requested range and records every request.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "platform/foundation/RandomSource.hpp"

using namespace foundation;

TEST(RandomSource, SystemDrawsStayInRangeAndReachEveryValue) {
    auto random = RandomSource::system();
    // system() hands back the same instance on each call.
    EXPECT_EQ(random, RandomSource::system());
    std::vector<int> counts(100, 0);
    // 20000 draws over 100 values average 200 per value, so an empty bucket means a gap in
    // coverage, not bad luck.
    for (int i = 0; i < 20'000; ++i) {
        const std::int64_t draw = random->uniformInteger(0, 99);
        ASSERT_GE(draw, 0);
        ASSERT_LE(draw, 99);
        ++counts[static_cast<std::size_t>(draw)];
        const double real = random->uniformReal(0, 100);
        ASSERT_GE(real, 0.0);
        ASSERT_LT(real, 100.0);
    }
    for (int count : counts) EXPECT_GT(count, 0);  // all 100 values (missing one is ~1e-85 likely)

    EXPECT_EQ(random->uniformInteger(5, 5), 5);
    // Reversed bounds are accepted, and the draw is expected between them either way.
    const std::int64_t swapped = random->uniformInteger(10, 1);
    EXPECT_TRUE(swapped >= 1 && swapped <= 10);
    const auto extreme = random->uniformInteger(std::numeric_limits<std::int64_t>::min(),
                                                std::numeric_limits<std::int64_t>::max());
    (void)extreme;  // the full range must not overflow
    EXPECT_EQ(random->uniformReal(3, 3), 3.0);
    // The top of the range is never answered, even where rounding would reach it.
    for (int i = 0; i < 1000; ++i)
        EXPECT_LT(random->uniformReal(1.0, std::nextafter(1.0, 2.0)), std::nextafter(1.0, 2.0));
}

TEST(RandomSource, SystemSourceIsSafeFromManyThreads) {
    auto random = RandomSource::system();
    std::atomic<int> outOfRange{0};
    std::vector<std::thread> threads;
    // Eight threads draw 2000 values each from the one shared instance; draws outside -3..3 are
    // counted atomically and checked after every thread joins.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2'000; ++i) {
                const auto draw = random->uniformInteger(-3, 3);
                if (draw < -3 || draw > 3) ++outOfRange;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(outOfRange.load(), 0);
}

TEST(RandomSource, ScriptedSourceAnswersItsScriptWithinTheRequestedRange) {
    // Scripted answers are used in order: 500 is clamped to 99 and -7 to 0. Once the three
    // integers are spent the low bound answers, counting as one exhausted draw.
    ScriptedRandomSource random({42, 500, -7}, {12.5, 100.0, std::nan("")});
    EXPECT_EQ(random.uniformInteger(0, 99), 42);
    EXPECT_EQ(random.uniformInteger(0, 99), 99);   // clamped
    EXPECT_EQ(random.uniformInteger(0, 99), 0);    // clamped
    EXPECT_EQ(random.uniformInteger(10, 20), 10);  // script used up: the low bound
    EXPECT_EQ(random.uniformReal(0, 100), 12.5);
    EXPECT_LT(random.uniformReal(0, 100), 100.0);  // never the excluded top
    EXPECT_EQ(random.uniformReal(0, 100), 0.0);    // NaN lands on the low bound
    random.pushReal(1.5);
    EXPECT_EQ(random.uniformReal(1, 2), 1.5);
    EXPECT_EQ(random.exhaustedDraws(), 1u);
    EXPECT_EQ(random.integerRequests(),
              (std::vector<ScriptedRandomSource::IntegerRequest>{{0, 99}, {0, 99}, {0, 99}, {10, 20}}));
    EXPECT_EQ(random.realRequests().size(), 4u);
}
