/*
 * Checks the four DateComparator comparisons of an actual Date against a calendar-day, date-time,
 * clock-time or weekday operand. Each case states only where the actual value stands against the
 * operand as an Order. expectedFor turns that Order into the answer each of the six operators must
 * give, and every case is run through all of them. The suite runs once per zone in kDeviceZones
 * with the same expectations, so the results must not depend on the device's zone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "PrivateSide/Engine/Resolvers/DateComparator.hpp"
#include "support/ResolversTestSupport.hpp"

using namespace tvm;
using namespace resolvertest;
using DateComparator::SupportedOperator;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Where the actual value stands against the operand; the six operators must all agree with it.
enum class Order { less, equal, greater, unordered };

// Derives each operator's answer from one Order. An unordered value, such as a NaN date, makes
// every operator false except NE, which is true.
bool expectedFor(Order order, SupportedOperator op) {
    switch (op) {
        case SupportedOperator::EQ:
            return order == Order::equal;
        case SupportedOperator::NE:
            return order != Order::equal;
        case SupportedOperator::GT:
            return order == Order::greater;
        case SupportedOperator::GTE:
            return order == Order::greater || order == Order::equal;
        case SupportedOperator::LT:
            return order == Order::less;
        case SupportedOperator::LTE:
            return order == Order::less || order == Order::equal;
    }
    // Only reached for a value outside the six enumerators.
    return false;
}

// Indexes by the enumerator's value, so it relies on the order EQ, NE, GT, GTE, LT, LTE starting
// at zero.
const char* name(SupportedOperator op) {
    constexpr const char* names[] = {"EQ", "NE", "GT", "GTE", "LT", "LTE"};
    return names[static_cast<int>(op)];
}

using DateComparatorTest = DeviceZoneTest;

// The actual moment is turned into a date in the operand's zone, then compared by year, then
// month, then day. For example, 23:30Z on March 10 is already March 11 in +01:00, so it equals the
// operand there but is less than it in GMT.
TEST_P(DateComparatorTest, CalendarDayReadsTheActualDateInTheOperandsZoneYearsFirst) {
    struct Case {
        const char* what;
        Date actual;
        CalendarDay operand;
        Order order;
    };
    const std::vector<Case> cases{
        {"next day in +01:00", at("2024-03-10T23:30:00Z"), {2024, 3, 11, zoneAhead(60)}, Order::equal},
        {"same moment in GMT", at("2024-03-10T23:30:00Z"), {2024, 3, 11, TimeZone::gmt()}, Order::less},
        {"its own day in GMT", at("2024-03-10T23:30:00Z"), {2024, 3, 10, TimeZone::gmt()}, Order::equal},
        {"previous day in -05:00", at("2024-03-11T02:00:00Z"), {2024, 3, 11, zoneAhead(-300)}, Order::less},
        {"the year decides first", at("2023-12-31T12:00:00Z"), {2024, 1, 1, TimeZone::gmt()}, Order::less},
        {"then the month", at("2024-02-01T00:00:00Z"), {2024, 1, 31, TimeZone::gmt()}, Order::greater},
        {"then the day", at("2024-01-30T00:00:00Z"), {2024, 1, 31, TimeZone::gmt()}, Order::less},
        {"before 1970, next day ahead",
         at("1969-12-31T23:30:00Z"),
         {1970, 1, 1, zoneAhead(60)},
         Order::equal},
        {"before 1970, GMT", at("1969-12-31T23:30:00Z"), {1969, 12, 31, TimeZone::gmt()}, Order::equal},
        {"1969 in +14:00", at("1969-07-20T20:17:00Z"), {1969, 7, 21, zoneAhead(840)}, Order::equal},
        {"1969 in -11:00", at("1969-07-20T20:17:00Z"), {1969, 7, 20, zoneAhead(-660)}, Order::equal},
        {"before the common era",
         Date::fromTimeIntervalSince1970(-1.0e11),
         {1, 1, 1, TimeZone::gmt()},
         Order::less},
        // Not-a-number must not read as some calendar day (the reference date 2001-01-01 in particular).
        {"not a number", Date(kNaN), {2001, 1, 1, TimeZone::gmt()}, Order::unordered},
        {"infinitely late", Date(kInfinity), {9999, 12, 31, TimeZone::gmt()}, Order::greater},
        {"infinitely early", Date(-kInfinity), {1, 1, 1, TimeZone::gmt()}, Order::less},
    };
    // Every case is checked under all six operators, so one wrong Order answer shows up as several
    // failures.
    for (const auto& c : cases)
        for (const auto op : DateComparator::allCases)
            EXPECT_EQ(DateComparator::compareCalendarDay(c.operand, c.actual, op), expectedFor(c.order, op))
                << c.what << " " << name(op);
}

// Both sides become whole minutes since 1970 by dividing by 60 and cutting toward zero. So -30 s
// and 30 s both give minute 0, -59.9 s and 59.9 s both give 0, and -60.5 s gives -1, which is less
// than 0. NaN on either side is unordered. Values beyond the 64-bit minute range still order as
// greater or less.
TEST_P(DateComparatorTest, DateTimeComparesWholeMinutesSince1970CutTowardZero) {
    struct Case {
        const char* what;
        Date actual;
        Date operand;
        Order order;
    };
    const Date quarterPast = at("2024-05-05T10:15:00Z");
    const std::vector<Case> cases{
        {"last instant of the same minute", quarterPast.addingTimeInterval(59.999), quarterPast,
         Order::equal},
        {"first instant of the same minute", quarterPast, quarterPast.addingTimeInterval(59.999),
         Order::equal},
        {"one second into the next minute", at("2024-05-05T10:15:59Z"), at("2024-05-05T10:16:00Z"),
         Order::less},
        {"a later minute", at("2024-05-05T10:16:00Z"), at("2024-05-05T10:15:59Z"), Order::greater},
        {"30 s either side of 1970", Date::fromTimeIntervalSince1970(-30),
         Date::fromTimeIntervalSince1970(30), Order::equal},
        {"59.9 s either side of 1970", Date::fromTimeIntervalSince1970(-59.9),
         Date::fromTimeIntervalSince1970(59.9), Order::equal},
        {"one minute before 1970", Date::fromTimeIntervalSince1970(-60.5), Date::fromTimeIntervalSince1970(0),
         Order::less},
        {"not a number", Date(kNaN), quarterPast, Order::unordered},
        {"against not a number", quarterPast, Date(kNaN), Order::unordered},
        {"beyond any 64-bit minute", Date(1.0e300), quarterPast, Order::greater},
        {"before any 64-bit minute", Date(-kInfinity), quarterPast, Order::less},
    };
    for (const auto& c : cases)
        for (const auto op : DateComparator::allCases)
            EXPECT_EQ(DateComparator::compareDateTime(c.operand, c.actual, op), expectedFor(c.order, op))
                << c.what << " " << name(op);
}

// Only the hour and minute, read in the operand's zone, are compared, and the day does not wrap.
// So 23:59 is greater than 00:00, and 03:00Z in a +05:30 zone is 08:30, less than 08:31. Unlike
// compareDateTime, a moment past the calendar is unordered here rather than greater.
TEST_P(DateComparatorTest, ClockTimeComparesHourAndMinuteInTheOperandsZoneWithoutWrapping) {
    struct Case {
        const char* what;
        Date actual;
        ClockTime operand;
        Order order;
    };
    const std::vector<Case> cases{
        {"actual seconds ignored", at("2024-05-05T09:30:59Z"), {9, 30, 0, TimeZone::gmt()}, Order::equal},
        {"operand seconds ignored", at("2024-05-05T09:30:00Z"), {9, 30, 59, TimeZone::gmt()}, Order::equal},
        {"one minute short", at("2024-05-05T09:29:59Z"), {9, 30, 0, TimeZone::gmt()}, Order::less},
        {"no wrap at midnight", at("2024-05-05T23:59:00Z"), {0, 0, 0, TimeZone::gmt()}, Order::greater},
        {"22:30 GMT is 00:30 in +02:00",
         at("2024-05-05T22:30:00Z"),
         {0, 30, 0, zoneAhead(120)},
         Order::equal},
        {"22:30 GMT is 12:30 in -10:00",
         at("2024-05-05T22:30:00Z"),
         {12, 30, 0, zoneAhead(-600)},
         Order::equal},
        {"half-hour zone", at("2024-05-05T03:00:00Z"), {8, 31, 0, zoneAhead(330)}, Order::less},
        {"before 1970", at("1969-12-31T23:59:30Z"), {23, 59, 0, TimeZone::gmt()}, Order::equal},
        {"not a number", Date(kNaN), {0, 0, 0, TimeZone::gmt()}, Order::unordered},
        {"beyond the calendar", Date(1.0e300), {0, 0, 0, TimeZone::gmt()}, Order::unordered},
    };
    for (const auto& c : cases)
        for (const auto op : DateComparator::allCases)
            EXPECT_EQ(DateComparator::compareClockTime(c.operand, c.actual, op), expectedFor(c.order, op))
                << c.what << " " << name(op);

    // Midnight is the smallest time of the day: nothing lies before it, in any zone.
    for (int halfHour = 0; halfHour < 48; ++halfHour) {
        // halfHour times 1800 seconds, so step 47 is 23:30Z.
        const Date actual = at("2024-05-05T00:00:00Z").addingTimeInterval(halfHour * 1800.0);
        EXPECT_FALSE(
            DateComparator::compareClockTime({0, 0, 0, zoneAhead(120)}, actual, SupportedOperator::LT))
            << halfHour;
    }
}

// Weekdays are numbered 1 for Sunday to 7 for Saturday, read in the operand's zone. The boolean
// argument inverts the answer, so with true the comparison acts as NE.
TEST_P(DateComparatorTest, DayOfWeekReadsTheWeekdayInTheOperandsZone) {
    struct Case {
        const char* what;
        Date actual;
        DayOfWeek operand;
        bool sameDay;
    };
    const Date sundayNight = at("2024-03-10T23:00:00Z");
    const std::vector<Case> cases{
        {"already Monday in +02:00", sundayNight, {2, zoneAhead(120)}, true},
        {"still Sunday in GMT", sundayNight, {1, TimeZone::gmt()}, true},
        {"not Monday in GMT", sundayNight, {2, TimeZone::gmt()}, false},
        {"still Sunday in -11:00", at("2024-03-11T05:00:00Z"), {1, zoneAhead(-660)}, true},
        {"1970 began on a Thursday", at("1970-01-01T00:00:00Z"), {5, TimeZone::gmt()}, true},
        {"before 1970, Thursday ahead", at("1969-12-31T23:00:00Z"), {5, zoneAhead(60)}, true},
        {"before 1970, Wednesday in GMT", at("1969-12-31T23:00:00Z"), {4, TimeZone::gmt()}, true},
        // 2001-01-01, the reference date, was a Monday: not-a-number must not read as it.
        {"not a number", Date(kNaN), {2, TimeZone::gmt()}, false},
        {"beyond the calendar", Date(1.0e300), {2, TimeZone::gmt()}, false},
    };
    for (const auto& c : cases) {
        // NaN and moments past the calendar are never the same day, so the inverted call returns
        // true for them.
        EXPECT_EQ(DateComparator::compareDayOfWeek(c.operand, c.actual, false), c.sameDay) << c.what;
        EXPECT_EQ(DateComparator::compareDayOfWeek(c.operand, c.actual, true), !c.sameDay)
            << c.what << " inverted";
    }
}

// Runs every test in this suite once for each zone in kDeviceZones, with zoneName naming each run.
INSTANTIATE_TEST_SUITE_P(DeviceZones, DateComparatorTest, testing::ValuesIn(kDeviceZones), zoneName);

}  // namespace
