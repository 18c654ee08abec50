/*
 * Checks foundation::Date, a moment held as seconds from a reference moment. The tests cover
 * conversion to and from seconds since 1970, interval arithmetic and ordering, millisecond and
 * int64 truncation with saturation, UTC text, clamping of NaN and the infinities, and the
 * replaceable source behind Date::now. The fixture's TearDown resets the now provider after every
 * test, so a provider set by one test never reaches the next. The threaded test checks that
 * replacing the provider while readers call now yields only values that some installed provider
 * returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "platform/foundation/Date.hpp"
#include "support/Wait.hpp"

using foundation::Date;

namespace {

// NaN and the infinities feed the cases where conversions must saturate, refuse or clamp instead
// of producing a number.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The int64 limits are the saturated results of millisecondsSince1970 and the bounds that
// truncatedToInt64 must reach exactly.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

class DateTest : public ::testing::Test {
protected:
    // Runs after every test, a failed one included, so the injected now provider never outlives
    // the test that set it.
    void TearDown() override { Date::resetNowProvider(); }
};

TEST_F(DateTest, ConvertsBetweenTheTwoEpochsAndAddsIntervals) {
    // A default-constructed Date is the reference moment, zero seconds from itself and 978307200
    // seconds after 1970, so the two epoch conversions differ by that offset with opposite signs.
    const Date reference;
    EXPECT_EQ(reference.timeIntervalSince1970(), 978307200.0);
    EXPECT_EQ(Date::fromTimeIntervalSince1970(0).timeIntervalSinceReferenceDate(), -978307200.0);
    EXPECT_EQ(Date::fromTimeIntervalSince1970(978307200.0), reference);

    const Date later = reference.addingTimeInterval(90.5);
    EXPECT_EQ(later.timeIntervalSinceReferenceDate(), 90.5);
    EXPECT_EQ(later.timeIntervalSince(reference), 90.5);
    EXPECT_EQ(reference.timeIntervalSince(later), -90.5);
    EXPECT_LT(reference, later);
    EXPECT_GT(later, reference);
    EXPECT_NE(later, reference);

    // NaN compares unequal even to itself and is neither before nor after any Date, so comparisons
    // follow IEEE double rules rather than giving NaN a place in the order.
    const Date notANumber(kNaN);
    EXPECT_FALSE(notANumber == notANumber);
    EXPECT_FALSE(notANumber < reference || notANumber > reference);
}

TEST_F(DateTest, MillisecondTimestampsCutTowardZeroAndSaturate) {
    struct Case {
        double secondsSince1970;
        std::int64_t expected;
    };
    // Worked cases: 1.9995 s is 1999.5 ms and truncates to 1999, and -0.0005 s is -0.5 ms and
    // truncates to 0. 9.2e15 s is 9.2e18 ms, still below the int64 maximum of about 9.22e18, while
    // 9.3e15 s is 9.3e18 ms and saturates to kMax. NaN gives 0.
    const Case cases[] = {
        {0.0, 0},
        {1.9995, 1999},
        {-1.9995, -1999},  // toward zero, not toward minus infinity
        {-0.0005, 0},
        {1709647629.5, 1709647629500},
        {9.2e15, 9200000000000000000},
        {9.3e15, kMax},
        {-9.3e15, kMin},
        {kInfinity, kMax},
        {-kInfinity, kMin},
        {kNaN, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Date::fromTimeIntervalSince1970(c.secondsSince1970).millisecondsSince1970(), c.expected)
            << c.secondsSince1970;
    }
    // The default Date, the reference moment, lies 978307200000 ms after 1970.
    EXPECT_EQ(Date().millisecondsSince1970(), 978307200000);
}

TEST_F(DateTest, TruncationToInt64RefusesWhatHasNoInt64Value) {
    // 2^63 is exactly representable as a double but is one above the int64 maximum, so it is the
    // first positive value with no int64; -2^63 is kMin itself and must convert.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    EXPECT_EQ(foundation::truncatedToInt64(-2.7), -2);
    EXPECT_EQ(foundation::truncatedToInt64(-kTwoTo63), kMin);
    // Doubles just below 2^63 are 1024 apart, so the largest one is 2^63 - 1024, and it converts
    // exactly.
    EXPECT_EQ(foundation::truncatedToInt64(std::nextafter(kTwoTo63, 0.0)), 9223372036854774784);
    EXPECT_EQ(foundation::truncatedToInt64(kTwoTo63), std::nullopt);
    // Below -2^63, NaN and the infinities give nullopt here instead of saturating as
    // millisecondsSince1970 does.
    EXPECT_EQ(foundation::truncatedToInt64(std::nextafter(-kTwoTo63, -kInfinity)), std::nullopt);
    EXPECT_EQ(foundation::truncatedToInt64(kNaN), std::nullopt);
    EXPECT_EQ(foundation::truncatedToInt64(-kInfinity), std::nullopt);
}

TEST_F(DateTest, DescriptionWritesTheMomentInUTC) {
    EXPECT_EQ(Date().description(), "2001-01-01 00:00:00 +0000");
    // Half a second before the reference moment falls in the previous second and day, so
    // description floors toward minus infinity rather than cutting toward zero.
    EXPECT_EQ(Date(-0.5).description(), "2000-12-31 23:59:59 +0000");
    EXPECT_EQ(Date::fromTimeIntervalSince1970(1709647629).description(), "2024-03-05 14:07:09 +0000");
}

TEST_F(DateTest, ClampsWhatCalendarsCannotRead) {
    const Date ordinary = Date::fromTimeIntervalSince1970(1709647629.25);
    EXPECT_EQ(ordinary.clampedToCalendarRange(), ordinary);
    // NaN clamps to the reference moment. The infinities clamp to finite extremes more than 1e13
    // seconds from 1970, and a larger finite value such as 1e300 clamps to the same extreme.
    EXPECT_EQ(Date(kNaN).clampedToCalendarRange(), Date());
    const Date farFuture = Date(kInfinity).clampedToCalendarRange();
    const Date farPast = Date(-kInfinity).clampedToCalendarRange();
    EXPECT_TRUE(std::isfinite(farFuture.timeIntervalSince1970()));
    EXPECT_GT(farFuture.timeIntervalSince1970(), 1.0e13);
    EXPECT_LT(farPast.timeIntervalSince1970(), -1.0e13);
    EXPECT_EQ(Date(1.0e300).clampedToCalendarRange(), farFuture);
}

TEST_F(DateTest, NowComesFromTheInjectedProviderUntilReset) {
    // now returns what the provider returns, so a fixed provider makes now deterministic.
    Date::setNowProvider([] { return Date(1234.5); });
    EXPECT_EQ(Date::now(), Date(1234.5));

    Date::resetNowProvider();
    // After the reset, now follows the system clock; the 5 second tolerance absorbs the time
    // between the two reads.
    const double system =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_NEAR(Date::now().timeIntervalSince1970(), system, 5.0);
}

TEST_F(DateTest, ProviderCanBeReplacedWhileOtherThreadsReadNow) {
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::atomic<int> reads{0};
    // Every provider installed in this test returns Date(1) or Date(2), so the readers count any
    // other value as unexpected.
    Date::setNowProvider([] { return Date(1); });
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                const Date now = Date::now();
                if (now != Date(1) && now != Date(2)) ++unexpected;
                ++reads;
            }
        });
    }
    // Swaps the provider 2000 times while the three readers loop. The lambda captures 1.0 or 2.0
    // by value, so each provider stays valid after the loop moves on.
    for (int i = 0; i < 2000; ++i) {
        Date::setNowProvider([value = 1.0 + i % 2] { return Date(value); });
    }
    // Waits for at least 100 reads so the readers have really run before they stop; unexpected is
    // checked only after the joins, when no reader writes it any more.
    EXPECT_TRUE(tvmtest::waitUntil([&] { return reads >= 100; }));
    stop = true;
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(unexpected, 0);
}

}  // namespace
