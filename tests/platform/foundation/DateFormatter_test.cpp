/*
 * Tests foundation::DateFormatter built from a pattern and a TimeZone. One pattern ends in a zone
 * designator, written as Z for zero offset and ±hh:mm otherwise. The other has no zone field, so
 * it is read in the formatter's own zone. Instants come from utc(), which counts seconds since
 * 1970 directly, so expectations never depend on the formatter under test. The cases cover round
 * trips, Berlin's daylight-saving changes, strict rejection of malformed text, non-finite dates
 * and concurrent use of one formatter.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/DateFormatter.hpp"

using foundation::Date;
using foundation::DateFormatter;
using foundation::TimeZone;

namespace {

constexpr const char* kUtcPattern = "yyyy-MM-dd'T'HH:mm:ssZZZZZ";
constexpr const char* kLocalPattern = "yyyy-MM-dd'T'HH:mm:ss";

// Converts the civil date to a day count through std::chrono, then adds the clock part. For
// example, day count 1 at 02:00:00 gives 86400 + 7200 = 93600 seconds.
Date utc(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, int second = 0) {
    using namespace std::chrono;
    const sys_days days{std::chrono::year{year} / month / day};
    return Date::fromTimeIntervalSince1970(static_cast<double>(days.time_since_epoch().count()) * 86400.0 +
                                           hour * 3600 + minute * 60 + second);
}

DateFormatter utcFormatter() {
    return DateFormatter(kUtcPattern, TimeZone::gmt());
}
DateFormatter berlinFormatter() {
    // value() throws if the zone database lacks Europe/Berlin, so every Berlin test depends on
    // that zone being installed.
    return DateFormatter(kLocalPattern, TimeZone::fromIdentifier("Europe/Berlin").value());
}

TEST(DateFormatterTest, KeepsItsConfiguration) {
    const DateFormatter formatter = berlinFormatter();
    EXPECT_EQ(formatter.dateFormat(), kLocalPattern);
    EXPECT_EQ(formatter.timeZone().identifier(), "Europe/Berlin");
    // The locale is not passed in, so en_US_POSIX is the default the formatter chooses.
    EXPECT_EQ(formatter.locale().identifier(), "en_US_POSIX");
}

TEST(DateFormatterTest, UtcPatternWritesAndReadsBothWays) {
    const DateFormatter formatter = utcFormatter();
    const Date instant = utc(2024, 3, 5, 14, 7, 9);
    EXPECT_EQ(formatter.string(instant), "2024-03-05T14:07:09Z");
    EXPECT_EQ(formatter.date("2024-03-05T14:07:09Z"), instant);
    // Offsets are read as written, whatever the formatter's own zone.
    EXPECT_EQ(formatter.date("2024-03-05T19:37:09+05:30"), instant);
    EXPECT_EQ(formatter.date("2024-03-05T10:37:09-03:30"), instant);
    // An offset can move the instant across midnight: 23:30 at -05:00 is 04:30 UTC on the next
    // day.
    EXPECT_EQ(formatter.date("2024-05-01T23:30:00-05:00"), utc(2024, 5, 2, 4, 30));
    // Fractions of a second are not written, so they do not come back.
    EXPECT_EQ(formatter.string(instant.addingTimeInterval(0.75)), "2024-03-05T14:07:09Z");
    // A negative interval, 30 seconds before 1970, must still produce correct fields.
    EXPECT_EQ(formatter.string(utc(1969, 12, 31, 23, 59, 30)), "1969-12-31T23:59:30Z");

    // A fixed zone of 7200 seconds writes its offset as +02:00 and moves the clock from 14:07 to
    // 16:07.
    const DateFormatter plusTwo(kUtcPattern, TimeZone::fromSecondsFromGMT(7200).value());
    EXPECT_EQ(plusTwo.string(instant), "2024-03-05T16:07:09+02:00");
    EXPECT_EQ(plusTwo.date("2024-03-05T16:07:09+02:00"), instant);
}

TEST(DateFormatterTest, LocalPatternWritesAndReadsInADaylightSavingZone) {
    const DateFormatter formatter = berlinFormatter();
    struct Case {
        Date instant;
        const char* text;
    };
    // Berlin is one hour ahead of UTC in winter and two in summer. At the spring change, 00:59:59
    // UTC reads 01:59:59, and one second later it reads 03:00:00.
    const Case cases[] = {
        {utc(2024, 1, 15, 11), "2024-01-15T12:00:00"},         // winter, +01:00
        {utc(2024, 7, 1, 10), "2024-07-01T12:00:00"},          // summer, +02:00
        {utc(2024, 3, 31, 0, 59, 59), "2024-03-31T01:59:59"},  // just before the jump
        {utc(2024, 3, 31, 1), "2024-03-31T03:00:00"},          // just after it
        {utc(2024, 10, 27, 0, 30), "2024-10-27T02:30:00"},     // first 02:30
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatter.string(c.instant), c.text);
        // Every case must read back to the exact instant, so the second, ambiguous autumn 02:30 is
        // kept out of this loop.
        EXPECT_EQ(formatter.date(c.text), c.instant) << c.text;
    }
    // The second 02:30 of the autumn change writes the same text, which reads as the first one.
    EXPECT_EQ(formatter.string(utc(2024, 10, 27, 1, 30)), "2024-10-27T02:30:00");
    // 02:30 on the spring change never shows on Berlin's clocks.
    EXPECT_EQ(formatter.date("2024-03-31T02:30:00"), std::nullopt);
}

TEST(DateFormatterTest, RefusesWhatAStrictFormatterRefuses) {
    const DateFormatter utcOnly = utcFormatter();
    const char* refusedByUtc[] = {
        "",
        "2024-03-05T14:07:09",    // no zone designator
        "2024-03-05T14:07:09Zx",  // trailing text
        "2024-03-05T14:07:09Z ",  // trailing blank
        " 2024-03-05T14:07:09Z",  // leading blank
        "2024-03-05T 14:07:09Z",  // blanks before fields
        "2024-03-05T14:07:09\tZ",
        "2024-03-05T14:07:09\u200eZ",
        "2024-13-05T14:07:09Z",  // month 13
        "2024-00-05T14:07:09Z",  // month 0
        "2024-02-30T14:07:09Z",  // 30 February
        "2023-02-29T14:07:09Z",  // not a leap year
        "2024-03-05T24:00:00Z",  // hour 24
        "2024-03-05T14:60:09Z",  // minute 60
        "2024-03-05T14:07:60Z",  // second 60
        "2024/03/05T14:07:09Z",  // wrong separators
        "2024-03-05 14:07:09Z",  // blank instead of T
        "2024-03-05T14.07.09Z",
        "2024-03-05",  // date alone
        "2024-03-05T14:07:09+05:30x",
        "\xff\xfe",  // not UTF-8
    };
    for (const char* text : refusedByUtc) EXPECT_EQ(utcOnly.date(text), std::nullopt) << text;
    // A numeric field 100000 digits long must be refused without overflowing.
    EXPECT_EQ(utcOnly.date(std::string(100000, '9')), std::nullopt);
    // The length 21 keeps the NUL after Z, so it counts as trailing text.
    EXPECT_EQ(utcOnly.date(std::string("2024-03-05T14:07:09Z\0", 21)), std::nullopt);

    const DateFormatter local = berlinFormatter();
    const char* refusedByLocal[] = {
        "",
        "2024-03-05T14:07:09Z",
        "2024-03-05T14:07:09+01:00",
        "2024-03-05T14:07",
        "2024-02-30T12:00:00",
        "2024-03-05T25:00:00",
        "2024-03-05t14:07:09",
        "2024-03-05T14:07:09 ",
    };
    for (const char* text : refusedByLocal) EXPECT_EQ(local.date(text), std::nullopt) << text;
}

TEST(DateFormatterTest, DatesOutsideEveryCalendarAreWrittenWithoutFailing) {
    const DateFormatter formatter = utcFormatter();
    // NaN must give this exact text, while the infinities only have to produce some non-empty
    // string.
    EXPECT_EQ(formatter.string(Date(std::numeric_limits<double>::quiet_NaN())), "2001-01-01T00:00:00Z");
    EXPECT_FALSE(formatter.string(Date(std::numeric_limits<double>::infinity())).empty());
    EXPECT_FALSE(formatter.string(Date(-std::numeric_limits<double>::infinity())).empty());
}

TEST(DateFormatterTest, OneFormatterServesManyThreads) {
    const DateFormatter shared = berlinFormatter();
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Each thread walks its own hours of 2024, across both changes of the clocks.
                const Date instant = utc(2024, 1, 1).addingTimeInterval((t * 2003 + i * 29) * 3600.0);
                const std::string text = shared.string(instant);
                const auto back = shared.date(text);
                // The check compares text, not instants, so the ambiguous autumn hour, which reads
                // back as its first occurrence, still counts as a match.
                if (!back || shared.string(*back) != text) ++mismatches;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
