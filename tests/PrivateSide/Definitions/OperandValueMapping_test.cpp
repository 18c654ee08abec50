/*
 * Checks mapOperand, which turns an API operand (an integer, double, boolean or text value plus a
 * declared type) into an evaluation Operand, or refuses it with an invalidOperandValue error that
 * carries the sent text and the declared type. The fixture puts the device in a GMT+3 zone and
 * resets the cached local date-time formatter around each test, so kinds read in the device zone
 * differ visibly from GMT ones. The first test walks every declared type through accepted and
 * refused texts. The second covers values whose stored kind disagrees with the declared type;
 * these are refused with the value rendered as text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Common/DateTexts/DateFormatters.hpp"
#include "PrivateSide/Definitions/OperandValueMapping.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/TimeZone.hpp"

using namespace tvm;
using foundation::Date;
using foundation::TimeZone;
using Type = ApiOperandValueType;

namespace {

constexpr int kHour = 3600;

// Unwraps with value(), so every offset the tests pass here must be one the zone factory accepts.
TimeZone offsetZone(int seconds) {
    return TimeZone::fromSecondsFromGMT(seconds).value();
}

// Every date, time and weekday case is sent through this helper, and the refused rows of the first
// table must be too, because that loop reads the String alternative back out.
ApiOperand text(std::string value, Type type) {
    return {ApiOperand::String{std::move(value), type}};
}

/// The device sits three hours ahead of GMT, so local kinds cannot pass for GMT ones.
class OperandValueMappingTest : public ::testing::Test {
protected:
    // The zone is set before the formatter is reset, so a formatter cached under the previous zone
    // is not reused by these tests.
    void SetUp() override {
        TimeZone::setCurrent(device);
        resetLocalDateTimeFormatterForTesting();
    }
    // Resetting again after restoring the zone stops a formatter built for GMT+3 from leaking into
    // later tests.
    void TearDown() override {
        TimeZone::resetCurrent();
        resetLocalDateTimeFormatterForTesting();
    }

    const TimeZone device = offsetZone(3 * kHour);
};

}  // namespace

TEST_F(OperandValueMappingTest, EachDeclaredTypeMapsOrIsRefusedWithItsTextAndType) {
    // 2024-03-05T14:07:09Z, in seconds since 1970.
    constexpr double kInstant = 1709647629;
    struct Case {
        const char* name;
        ApiOperand input;
        std::optional<Operand> expected;  // none: refused
    };
    // Worked through: 16:07:09+02:00 is 14:07:09 GMT, the same instant as the Z form. A local
    // 14:07:09 read at GMT+3 is 11:07:09 GMT, hence kInstant - 3 * kHour. A date keeps the day of
    // its own offset, so 23:30 at -05:00 stays on 1 May although GMT has reached 2 May. Local
    // kinds refuse a designator and non-local kinds require one. Local times split on colons, drop
    // empty pieces, need hours and minutes, ignore pieces past the third, and keep each value
    // below 24, 60 and 60. Weekdays count Sunday as 1, so Monday is 2 and Saturday 7.
    const std::vector<Case> cases{
        {"empty text", text("", Type::string), Operand::string("")},
        {"integer", {ApiOperand::Int{-3, Type::integer}}, Operand::integer(-3)},
        {"double", {ApiOperand::Double{2.5, Type::doubleValue}}, Operand::doubleValue(2.5)},
        {"boolean", {ApiOperand::Bool{true, Type::boolean}}, Operand::boolean(true)},
        {"date-time in GMT", text("2024-03-05T14:07:09Z", Type::dateTime),
         Operand::dateTime(Date::fromTimeIntervalSince1970(kInstant))},
        {"date-time with an offset", text("2024-03-05T16:07:09+02:00", Type::dateTime),
         Operand::dateTime(Date::fromTimeIntervalSince1970(kInstant))},
        {"date-time without its designator", text("2024-03-05T14:07:09", Type::dateTime), std::nullopt},
        {"local date-time, read in the device's zone", text("2024-03-05T14:07:09", Type::dateTimeLocal),
         Operand::dateTime(Date::fromTimeIntervalSince1970(kInstant - 3 * kHour))},
        {"local date-time with a designator", text("2024-03-05T14:07:09Z", Type::dateTimeLocal),
         std::nullopt},
        {"date late in the day behind GMT stays on its day", text("2024-05-01T23:30:00-05:00", Type::date),
         Operand::date(CalendarDay(2024, 5, 1, offsetZone(-5 * kHour)))},
        {"date in GMT", text("2024-05-01T00:10:00Z", Type::date),
         Operand::date(CalendarDay(2024, 5, 1, TimeZone::gmt()))},
        {"date alone", text("2024-05-01", Type::date), std::nullopt},
        {"date-time without a designator as a date", text("2024-05-01T23:30:00", Type::date), std::nullopt},
        {"local date", text("2024-05-01T23:30:00", Type::dateLocal),
         Operand::date(CalendarDay(2024, 5, 1, device))},
        {"local date with a designator", text("2024-05-01T23:30:00Z", Type::dateLocal), std::nullopt},
        {"time in GMT", text("10:30Z", Type::time), Operand::time(ClockTime{10, 30, 0, TimeZone::gmt()})},
        {"time with an offset", text("10:30:15+02:00", Type::time),
         Operand::time(ClockTime{10, 30, 15, offsetZone(2 * kHour)})},
        {"time without a suffix", text("10:30", Type::time), std::nullopt},
        {"local time, hours and minutes", text("10:30", Type::timeLocal),
         Operand::time(ClockTime{10, 30, 0, device})},
        {"local time, an empty piece dropped", text("10::30", Type::timeLocal),
         Operand::time(ClockTime{10, 30, 0, device})},
        {"local time, a fourth piece ignored", text("10:30:15:99", Type::timeLocal),
         Operand::time(ClockTime{10, 30, 15, device})},
        {"local time, a plus sign", text("+7:05", Type::timeLocal),
         Operand::time(ClockTime{7, 5, 0, device})},
        {"local time, the last second", text("23:59:59", Type::timeLocal),
         Operand::time(ClockTime{23, 59, 59, device})},
        {"local time, hour 24", text("24:00", Type::timeLocal), std::nullopt},
        {"local time, minute 60", text("10:60", Type::timeLocal), std::nullopt},
        {"local time, second 60", text("10:30:60", Type::timeLocal), std::nullopt},
        {"local time, an hour alone", text("10", Type::timeLocal), std::nullopt},
        {"local time, a minus sign", text("-10:30", Type::timeLocal), std::nullopt},
        {"local time, a blank", text(" 10:30", Type::timeLocal), std::nullopt},
        {"local time, a letter", text("10:3a", Type::timeLocal), std::nullopt},
        {"local time, a sign alone", text("+:30", Type::timeLocal), std::nullopt},
        {"weekday with an offset", text("Monday+02:00", Type::dayOfWeek),
         Operand::dayOfWeek(DayOfWeek{2, offsetZone(2 * kHour)})},
        {"weekday in GMT", text("saturdayZ", Type::dayOfWeek),
         Operand::dayOfWeek(DayOfWeek{7, TimeZone::gmt()})},
        {"weekday without a suffix", text("Monday", Type::dayOfWeek), std::nullopt},
        {"local weekday in capitals among blanks", text("  MONDAY \n", Type::dayOfWeekLocal),
         Operand::dayOfWeek(DayOfWeek{2, device})},
        {"local weekday abbreviated", text("Mon", Type::dayOfWeekLocal), std::nullopt},
        {"local weekday with a suffix", text("Monday+02:00", Type::dayOfWeekLocal), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row is checked in the same fixture, so all rows share the GMT+3 device zone.
        const auto mapped = mapOperand(c.input);
        if (c.expected) {
            // On an unexpected refusal the rendered error is printed.
            ASSERT_TRUE(mapped.has_value()) << mapped.error().rendering();
            EXPECT_EQ(*mapped, *c.expected) << mapped->description(foundation::Date());
        } else {
            // On an unexpected success the mapped operand's description is printed, taken against
            // a default Date.
            ASSERT_FALSE(mapped.has_value()) << mapped->description(foundation::Date());
            // This throws if a refused row was not built as text, which is why all refused rows
            // above use the text helper.
            const auto& sent = std::get<ApiOperand::String>(c.input.value);
            EXPECT_EQ(mapped.error().kind(), InterceptMappingError::Kind::invalidOperandValue);
            EXPECT_EQ(mapped.error().text(), sent.value);
            EXPECT_EQ(mapped.error().expectedType(), sent.valueType);
        }
    }
}

TEST_F(OperandValueMappingTest, AValueThatDisagreesWithItsTypeIsRefusedAsText) {
    struct Case {
        ApiOperand input;
        const char* text;
        Type type;
    };
    // Rendering follows the stored kind: false gives "false", -42 gives "-42", a double 5 gives
    // "5.0" and infinity gives "inf". Text is never converted into numbers or booleans, so "5"
    // declared as an integer is refused.
    const std::vector<Case> cases{
        {{ApiOperand::Bool{false, Type::string}}, "false", Type::string},
        {{ApiOperand::Int{-42, Type::doubleValue}}, "-42", Type::doubleValue},
        {{ApiOperand::Double{5, Type::integer}}, "5.0", Type::integer},
        {{ApiOperand::Double{std::numeric_limits<double>::infinity(), Type::doubleValue}},
         "inf",
         Type::doubleValue},
        {text("5", Type::integer), "5", Type::integer},
        {text("true", Type::boolean), "true", Type::boolean},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto mapped = mapOperand(c.input);
        ASSERT_FALSE(mapped.has_value());
        EXPECT_EQ(mapped.error().kind(), InterceptMappingError::Kind::invalidOperandValue);
        EXPECT_EQ(mapped.error().text(), c.text);
        EXPECT_EQ(mapped.error().expectedType(), c.type);
    }
}
