/*
 * Checks zones and the calendar against instants built separately by utc(), which counts whole
 * days since 1970 with std::chrono and adds the time of day in seconds. The TimeZone tests cover
 * fixed offsets and their identifiers, exact identifier lookup, offsets on either side of Berlin's
 * daylight-saving changes, and the process-wide current zone, which follows TZ only through
 * resetCurrent(). The Calendar tests turn instants into DateComponents and wall times back into
 * instants, including the skipped and the repeated hour. A sweep over a whole year then checks
 * that the two directions agree.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/foundation/Calendar.hpp"
#include "platform/foundation/TimeZone.hpp"

using foundation::Calendar;
using foundation::Date;
using foundation::DateComponents;
using foundation::TimeZone;
using foundation::WallTime;

namespace {

// An instant from its UTC fields, computed without the code under test.
Date utc(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, int second = 0) {
    using namespace std::chrono;
    // sys_days counts whole days from the Unix epoch, and days before 1970 come out negative. For
    // example, the second day of 1970 at 01:00 gives 1 day, and 86400 + 3600 = 90000 seconds.
    const sys_days days{std::chrono::year{year} / month / day};
    // The day count is converted to double before it is multiplied, because 86400 times an int
    // overflows past about 24855 days, which is roughly 68 years from 1970.
    return Date::fromTimeIntervalSince1970(static_cast<double>(days.time_since_epoch().count()) * 86400.0 +
                                           hour * 3600 + minute * 60 + second);
}

// value() throws std::bad_optional_access if the identifier is not found, so the test that needs
// the zone fails with an error instead of using some other zone.
TimeZone berlin() {
    return TimeZone::fromIdentifier("Europe/Berlin").value();
}

// An offset is written as GMT with a sign, two-digit hours and two-digit minutes, and seconds are
// added only when they are not zero. For example, 3723 s is 1 h 2 min 3 s, which gives GMT+010203,
// and an offset of 0 is plain GMT.
TEST(TimeZoneTest, FixedOffsetsCarryTheirOffsetInTheIdentifier) {
    struct Case {
        int seconds;
        const char* identifier;
    };
    const Case cases[] = {
        {0, "GMT"},          {19800, "GMT+0530"},  {-12600, "GMT-0330"},
        {64800, "GMT+1800"}, {-64800, "GMT-1800"}, {3723, "GMT+010203"},
    };
    for (const auto& c : cases) {
        // A fixed zone must give the same offset at any instant and with no instant at all, and it
        // is never in daylight-saving time.
        const auto zone = TimeZone::fromSecondsFromGMT(c.seconds);
        ASSERT_TRUE(zone) << c.seconds;
        EXPECT_EQ(zone->identifier(), c.identifier);
        EXPECT_EQ(zone->secondsFromGMT(utc(2024, 7, 1)), c.seconds);
        EXPECT_EQ(zone->secondsFromGMT(), c.seconds);
        EXPECT_TRUE(zone->isFixedOffset());
        EXPECT_FALSE(zone->isDaylightSavingTime(utc(2024, 7, 1)));
    }
    // Offsets are accepted up to ±64800 s (±18 h); one second past either limit gives no zone.
    EXPECT_EQ(TimeZone::fromSecondsFromGMT(64801), std::nullopt);
    EXPECT_EQ(TimeZone::fromSecondsFromGMT(-64801), std::nullopt);
    // Zones compare by value: offset 0 and a default-constructed zone both equal gmt(), and two
    // different offsets are not equal.
    EXPECT_EQ(TimeZone::fromSecondsFromGMT(0), TimeZone::gmt());
    EXPECT_EQ(TimeZone(), TimeZone::gmt());
    EXPECT_NE(TimeZone::fromSecondsFromGMT(3600), TimeZone::fromSecondsFromGMT(7200));
}

TEST(TimeZoneTest, IdentifiersMustNameAKnownZone) {
    EXPECT_EQ(TimeZone::fromIdentifier("Europe/Berlin")->identifier(), "Europe/Berlin");
    EXPECT_EQ(TimeZone::fromIdentifier("UTC")->secondsFromGMT(), 0);
    // A custom offset text is the same zone as the offset itself.
    EXPECT_EQ(TimeZone::fromIdentifier("GMT+05:30"), TimeZone::fromSecondsFromGMT(19800));
    // Lookup is exact, so wrong case, a trailing space, an unknown name, an offset beyond ±18
    // hours or a repeated path all give no zone.
    for (const char* unknown : {"", "europe/berlin", "Nowhere/City", "GMT+24:00", "Europe/Berlin ",
                                "Europe/Berlin/Europe/Berlin/Europe/Berlin/Europe/Berlin/Europe/Berlin"}) {
        EXPECT_EQ(TimeZone::fromIdentifier(unknown), std::nullopt) << unknown;
    }
    // The string has five bytes: UTC, a NUL and x. The lookup must use all five, because stopping
    // at the NUL would find UTC.
    EXPECT_EQ(TimeZone::fromIdentifier(std::string("UTC\0x", 5)), std::nullopt);
}

// The offset changes at the exact transition instant, and the second before each change still has
// the old offset.
TEST(TimeZoneTest, DaylightSavingChangesTheOffsetAtTheTransition) {
    const TimeZone zone = berlin();
    EXPECT_FALSE(zone.isFixedOffset());
    // Clocks go forward at 01:00 UTC on 31 March 2024 and back at 01:00 UTC on 27 October 2024.
    const Date spring = utc(2024, 3, 31, 1);
    const Date autumn = utc(2024, 10, 27, 1);
    // One second before the spring change the offset is still +3600; from that instant it is
    // +7200. The autumn change goes the other way.
    EXPECT_EQ(zone.secondsFromGMT(spring.addingTimeInterval(-1)), 3600);
    EXPECT_EQ(zone.secondsFromGMT(spring), 7200);
    EXPECT_EQ(zone.secondsFromGMT(autumn.addingTimeInterval(-1)), 7200);
    EXPECT_EQ(zone.secondsFromGMT(autumn), 3600);
    EXPECT_FALSE(zone.isDaylightSavingTime(spring.addingTimeInterval(-1)));
    EXPECT_TRUE(zone.isDaylightSavingTime(spring));
    // Dates no calendar can read still answer an offset.
    EXPECT_EQ(zone.secondsFromGMT(Date(std::numeric_limits<double>::quiet_NaN())), 3600);
}

// The current zone is shared by the whole process. resetCurrent() reads TZ again, setCurrent()
// overrides it until the next reset, and a TZ value that names no zone falls back to GMT.
TEST(TimeZoneTest, CurrentZoneIsTheSystemsUnlessOverridden) {
    // setenv may invalidate the pointer that getenv returned, so the old value is copied into a
    // std::string before TZ is changed.
    const char* saved = std::getenv("TZ");
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("TZ", "America/New_York", 1);
    TimeZone::resetCurrent();
    EXPECT_EQ(TimeZone::current().identifier(), "America/New_York");

    TimeZone::setCurrent(berlin());
    EXPECT_EQ(TimeZone::current(), berlin());

    ::setenv("TZ", "Not/AZone", 1);
    TimeZone::resetCurrent();
    EXPECT_EQ(TimeZone::current(), TimeZone::gmt());

    if (previous) {
        ::setenv("TZ", previous->c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    // The reset comes after TZ is restored, so later tests see the system zone instead of the
    // Berlin override or the GMT fallback.
    TimeZone::resetCurrent();
}

// Weekday counts Sunday as 1. The Sunday transition days therefore give 1, a Saturday gives 7 and
// a Wednesday gives 4. A quarter of a second shows up as millisecond 250.
TEST(CalendarTest, FieldsOfAnInstantFollowTheZoneAcrossDaylightSaving) {
    struct Case {
        Date instant;
        DateComponents expected;
    };
    // {era, year, month, day, hour, minute, second, millisecond, weekday}
    const Case cases[] = {
        {utc(2024, 3, 31, 0, 59, 59), {1, 2024, 3, 31, 1, 59, 59, 0, 1}},  // last second of winter time
        {utc(2024, 3, 31, 1, 0, 0), {1, 2024, 3, 31, 3, 0, 0, 0, 1}},      // clocks jump to 03:00
        {utc(2024, 10, 27, 0, 30), {1, 2024, 10, 27, 2, 30, 0, 0, 1}},     // 02:30 in summer time
        {utc(2024, 10, 27, 1, 30), {1, 2024, 10, 27, 2, 30, 0, 0, 1}},     // 02:30 again, winter time
        {utc(2024, 12, 31, 23, 0), {1, 2025, 1, 1, 0, 0, 0, 0, 4}},        // next year in Berlin
        {utc(2024, 3, 2, 12).addingTimeInterval(0.25), {1, 2024, 3, 2, 13, 0, 0, 250, 7}},
    };
    // Fields are read in Berlin's zone, so 23:00 UTC on the last day of the year is already
    // midnight of the next year in local time, because the offset is +3600.
    const Calendar calendar(berlin());
    for (const auto& c : cases) {
        EXPECT_EQ(calendar.dateComponents(c.instant), c.expected) << c.instant.description();
    }
    // 23:30 GMT on 4 March 2024 is already Tuesday 5 March one hour east of GMT.
    const DateComponents east =
        Calendar(*TimeZone::fromSecondsFromGMT(3600)).dateComponents(utc(2024, 3, 4, 23, 30));
    EXPECT_EQ(east.day, 5);
    // Weekday 3 is Tuesday when Sunday counts as 1.
    EXPECT_EQ(east.weekday, 3);
    // Before 1970, and before the common era.
    EXPECT_EQ(Calendar(TimeZone::gmt()).dateComponents(Date::fromTimeIntervalSince1970(-30)),
              (DateComponents{1, 1969, 12, 31, 23, 59, 30, 0, 4}));
    // -62198755200 seconds lies before year 1 of the common era, so the era is 0. Thirty seconds
    // before the epoch is still era 1, at 23:59:30 on the day before.
    EXPECT_EQ(Calendar(TimeZone::gmt()).dateComponents(Date::fromTimeIntervalSince1970(-62198755200.0)).era,
              0);
}

// NaN and both infinities still produce fields. NaN is expected to read like a default Date,
// +infinity as a year far in the future and -infinity as a date before the common era.
TEST(CalendarTest, EveryDateHasFields) {
    const Calendar calendar(TimeZone::gmt());
    EXPECT_EQ(calendar.dateComponents(Date(std::numeric_limits<double>::quiet_NaN())),
              calendar.dateComponents(Date()));
    EXPECT_GT(calendar.dateComponents(Date(std::numeric_limits<double>::infinity())).year, 1000000);
    EXPECT_EQ(calendar.dateComponents(Date(-std::numeric_limits<double>::infinity())).era, 0);
}

// Wall times are Berlin local fields. Fields out of range are refused, not carried over: month 0
// or 13, 30 February, 29 February in a common year, hour 24 or -1, minute or second 60, and years
// 0 and 10000. Local noon is 10:00 UTC in summer (+7200) and 11:00 UTC in winter (+3600).
TEST(CalendarTest, WallTimesBecomeInstantsIncludingSkippedAndRepeatedHours) {
    struct Case {
        WallTime wallTime;
        std::optional<Date> expected;
    };
    const Case cases[] = {
        {{2024, 7, 1, 12, 0, 0}, utc(2024, 7, 1, 10)},
        {{2024, 1, 15, 12, 0, 0}, utc(2024, 1, 15, 11)},
        {{2024, 2, 29, 0, 0, 0}, utc(2024, 2, 28, 23)},
        // Skipped: clocks jump from 02:00 to 03:00; 02:30 is read with the winter offset (= 03:30 CEST).
        {{2024, 3, 31, 2, 30, 0}, utc(2024, 3, 31, 1, 30)},
        // Repeated: 02:30 happens in summer time and again in winter time; the first one is answered.
        {{2024, 10, 27, 2, 30, 0}, utc(2024, 10, 27, 0, 30)},
        {{2024, 13, 1, 0, 0, 0}, std::nullopt},
        {{2024, 0, 1, 0, 0, 0}, std::nullopt},
        {{2024, 2, 30, 0, 0, 0}, std::nullopt},
        {{2023, 2, 29, 0, 0, 0}, std::nullopt},
        {{2024, 4, 31, 0, 0, 0}, std::nullopt},
        {{2024, 1, 1, 24, 0, 0}, std::nullopt},
        {{2024, 1, 1, 0, 60, 0}, std::nullopt},
        {{2024, 1, 1, 0, 0, 60}, std::nullopt},
        {{2024, 1, 1, -1, 0, 0}, std::nullopt},
        {{0, 1, 1, 0, 0, 0}, std::nullopt},
        {{10000, 1, 1, 0, 0, 0}, std::nullopt},
    };
    const Calendar calendar(berlin());
    for (const auto& c : cases) {
        const auto& w = c.wallTime;
        EXPECT_EQ(calendar.date(w), c.expected) << w.year << "-" << w.month << "-" << w.day << " " << w.hour
                                                << ":" << w.minute << ":" << w.second;
    }
}

// Goes through every hour of a leap year, 366 × 24 = 8784 instants. Each instant is turned into
// fields and back, and the result must be the same instant. The one exception is the second pass
// through the repeated autumn hour, which maps back to its first occurrence.
TEST(CalendarTest, FieldsAndWallTimesRoundTripThroughAYearOfDaylightSaving) {
    const Calendar calendar(berlin());
    const Date start = utc(2024, 1, 1);
    int checked = 0;
    for (int hour = 0; hour < 366 * 24; ++hour) {
        const Date instant = start.addingTimeInterval(hour * 3600.0);
        const DateComponents c = calendar.dateComponents(instant);
        // Milliseconds are not passed back, which does not matter here because every instant is a
        // whole number of hours after the start.
        const auto back = calendar.date({c.year, c.month, c.day, c.hour, c.minute, c.second});
        ASSERT_TRUE(back) << instant.description();
        // Only the second pass through the repeated hour maps back to its first occurrence.
        if (*back != instant) {
            // timeIntervalSince gives instant minus back, so the mismatch must lie exactly one
            // hour after the answer.
            EXPECT_EQ(instant.timeIntervalSince(*back), 3600.0) << instant.description();
            EXPECT_EQ(c.month, 10);
            EXPECT_EQ(c.hour, 2);
        } else {
            ++checked;
        }
    }
    EXPECT_EQ(checked, 366 * 24 - 1);
}

}  // namespace
