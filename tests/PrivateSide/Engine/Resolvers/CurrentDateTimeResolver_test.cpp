/*
 * Tests CurrentDateTimeResolver by giving it an injected clock and comparing the result of
 * resolveNow with an expected ResolverResult. The table test checks the right result for each
 * operand kind and operator, the second test checks that operands which are not temporal are
 * refused, and the third counts how many times the clock is read. Every test runs once for each
 * zone in kDeviceZones. Expected mismatches are built by mismatchAt, which prints the clock's
 * moment as UTC text.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "PrivateSide/Engine/Resolvers/CurrentDateTimeResolver.hpp"
#include "platform/foundation/Calendar.hpp"
#include "support/FakeClock.hpp"
#include "support/ResolversTestSupport.hpp"

using namespace tvm;
using namespace resolvertest;

namespace {

// Fixture that adds helpers for stating moments as the device's wall-clock time and for knowing
// the offset text the device zone prints.
class CurrentDateTimeResolverTest : public DeviceZoneTest {
protected:
    // The device zones are fixed offsets, so their offset text is known.
    std::string deviceOffsetText() const {
        // Kiritimati is taken to print +14:00, and any other parameter is taken to print -11:00.
        return std::string(GetParam()) == "Pacific/Kiritimati" ? "+14:00" : "-11:00";
    }
    // The instant at which the device's clocks show this wall time.
    static Date deviceWallTime(int year, int month, int day, int hour, int minute, int second) {
        // Builds the instant from calendar fields in TimeZone::current(). The expected offset text
        // comes from deviceOffsetText, which works from the parameter, so the two must name the
        // same zone.
        const auto date =
            foundation::Calendar(TimeZone::current()).date({year, month, day, hour, minute, second});
        // A wall time that cannot be built fails the test but still returns a default Date, so the
        // remaining cases keep running.
        if (!date) ADD_FAILURE() << "no such wall time";
        return date.value_or(Date());
    }
};

std::string utcText(Date date) {
    return utcDateTimeFormatter().string(date);
}

ResolverResult mismatchAt(std::string expected, Date now) {
    // The mismatch always names the property currentDateTime and passes true for the flag,
    // whatever key the condition was built with.
    return mismatched("currentDateTime", std::move(expected), utcText(now), true);
}

TEST_P(CurrentDateTimeResolverTest, ComparesTheClockWithTheOperandInTheOperandsZone) {
    struct Case {
        const char* what;
        Operator op;
        Operand operand;
        Date now;
        ResolverResult expected;
    };
    // The operand is nine o'clock in the device zone, so its description ends with
    // deviceOffsetText().
    const Operand nineInDevice = Operand::time({9, 0, 0, TimeZone::current()});
    // The case names pair zoneAhead(540) with +09:00. In that zone, 2024-05-04 ends at 14:59:59Z.
    const Operand lastDayAhead = Operand::date({2024, 5, 4, zoneAhead(540)});
    const Operand instant = Operand::dateTime(at("2024-05-05T10:15:20Z"));
    const std::vector<Case> cases{
        {"one second before nine", Operator::GTE, nineInDevice, deviceWallTime(2024, 5, 5, 8, 59, 59),
         mismatchAt("09:00:00" + deviceOffsetText(), deviceWallTime(2024, 5, 5, 8, 59, 59))},
        {"nine sharp", Operator::GTE, nineInDevice, deviceWallTime(2024, 5, 5, 9, 0, 0), passed()},
        {"half a minute past nine", Operator::GTE, nineInDevice, deviceWallTime(2024, 5, 5, 9, 0, 30),
         passed()},
        {"the same minute is not less", Operator::LT, Operand::time({17, 0, 0, TimeZone::gmt()}),
         at("2024-05-05T17:00:45Z"), mismatchAt("17:00:00Z", at("2024-05-05T17:00:45Z"))},
        {"Friday in GMT is Saturday in +09:00", Operator::EQ, Operand::dayOfWeek({7, zoneAhead(540)}),
         at("2024-05-03T16:00:00Z"), passed()},
        {"but not Saturday in GMT", Operator::EQ, Operand::dayOfWeek({7, TimeZone::gmt()}),
         at("2024-05-03T16:00:00Z"), mismatchAt("SaturdayZ", at("2024-05-03T16:00:00Z"))},
        {"not Friday in +09:00", Operator::NE, Operand::dayOfWeek({6, zoneAhead(540)}),
         at("2024-05-03T16:00:00Z"), passed()},
        {"weekday GTE", Operator::GTE, Operand::dayOfWeek({7, zoneAhead(540)}), at("2024-05-03T16:00:00Z"),
         invalid(ResolverError::unsupportedOperator(Operator::GTE))},
        {"weekday LT", Operator::LT, Operand::dayOfWeek({1, TimeZone::gmt()}), at("2024-05-03T16:00:00Z"),
         invalid(ResolverError::unsupportedOperator(Operator::LT))},
        {"last second of the day ahead", Operator::LTE, lastDayAhead, at("2024-05-04T14:59:59Z"), passed()},
        {"midnight of the day ahead", Operator::LTE, lastDayAhead, at("2024-05-04T15:00:00Z"),
         mismatchAt("2024-05-04+09:00", at("2024-05-04T15:00:00Z"))},
        {"start of the operand's minute", Operator::EQ, instant, at("2024-05-05T10:15:00Z"), passed()},
        {"end of the operand's minute", Operator::EQ, instant,
         at("2024-05-05T10:15:00Z").addingTimeInterval(59.999), passed()},
        {"just before the minute", Operator::EQ, instant,
         at("2024-05-05T10:15:00Z").addingTimeInterval(-0.001),
         mismatchAt("2024-05-05T10:15:20Z", at("2024-05-05T10:15:00Z").addingTimeInterval(-0.001))},
        {"the next minute", Operator::EQ, instant, at("2024-05-05T10:16:00Z"),
         mismatchAt("2024-05-05T10:15:20Z", at("2024-05-05T10:16:00Z"))},
        {"the next minute, GT", Operator::GT, instant, at("2024-05-05T10:16:00Z"), passed()},
    };
    for (const auto& c : cases) {
        const Date now = c.now;
        // Each case gets a fresh resolver fixed at its own moment. The key it is built with does
        // not appear in the outcome.
        CurrentDateTimeResolver resolver({"ignored", c.op, c.operand},
                                         std::make_shared<tvmtest::FakeClock>(now));
        EXPECT_EQ(resolveNow(resolver), c.expected) << c.what;
    }
}

// String, integer, double and boolean operands are refused. Every operator gives the same
// unsupportedOperandType error, so the operand's type is checked whatever the operator is.
TEST_P(CurrentDateTimeResolverTest, RefusesOperandsThatAreNoDateTimeOrWeekday) {
    for (const auto& operand : {Operand::string("2024-05-05"), Operand::integer(5), Operand::doubleValue(5),
                                Operand::boolean(true)}) {
        for (const auto op : kAllOperators) {
            CurrentDateTimeResolver resolver({"currentDateTime", op, operand},
                                             std::make_shared<tvmtest::FakeClock>(Date()));
            EXPECT_EQ(resolveNow(resolver), invalid(ResolverError::unsupportedOperandType(operand)))
                << operand.description(fixedNow()) << " " << toRaw(op);
        }
    }
}

TEST_P(CurrentDateTimeResolverTest, ReadsTheClockOncePerDecision) {
    // A clock that moves a minute on every reading: reading it twice would compare one minute and
    // report another.
    auto readings = std::make_shared<std::atomic<int>>(0);
    const Date start = at("2024-05-05T10:15:00Z");
    CurrentDateTimeResolver resolver({"", Operator::NE, Operand::dateTime(start)},
                                     tvmtest::readingClock([readings, start] {
                                         // fetch_add returns the old count, so the readings give
                                         // start, then start plus 60 s, and so on.
                                         return start.addingTimeInterval(60.0 * readings->fetch_add(1));
                                     }));
    // The first reading is start itself, so NE against start is a mismatch, and exactly one
    // reading was taken.
    EXPECT_EQ(resolveNow(resolver), mismatchAt("2024-05-05T10:15:00Z", start));
    EXPECT_EQ(readings->load(), 1);
    // Decided afresh against the clock on the next cycle.
    EXPECT_EQ(resolveNow(resolver), passed());
    EXPECT_EQ(readings->load(), 2);
}

INSTANTIATE_TEST_SUITE_P(DeviceZones, CurrentDateTimeResolverTest, testing::ValuesIn(kDeviceZones), zoneName);

}  // namespace
