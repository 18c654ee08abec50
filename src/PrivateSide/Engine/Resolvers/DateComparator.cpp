#include "PrivateSide/Engine/Resolvers/DateComparator.hpp"

#include <cmath>
#include <compare>
#include <cstdint>
#include <tuple>

#include "platform/foundation/Calendar.hpp"

namespace tvm::DateComparator {
namespace {

// Unordered (a not-a-number date) satisfies `NE` only.
bool holds(std::partial_ordering order, SupportedOperator op) noexcept {
    switch (op) {
        case SupportedOperator::EQ:
            return order == std::partial_ordering::equivalent;
        case SupportedOperator::NE:
            return order != std::partial_ordering::equivalent;
        case SupportedOperator::GT:
            return order == std::partial_ordering::greater;
        case SupportedOperator::GTE:
            return order == std::partial_ordering::greater || order == std::partial_ordering::equivalent;
        case SupportedOperator::LT:
            return order == std::partial_ordering::less;
        case SupportedOperator::LTE:
            return order == std::partial_ordering::less || order == std::partial_ordering::equivalent;
    }
    return false;
}

// Whether a calendar reads the date as it is (not a not-a-number date, not clamped into range).
bool readableByCalendar(foundation::Date date) noexcept {
    return date.clampedToCalendarRange() == date;
}

}  // namespace

bool compareCalendarDay(const CalendarDay& operand, foundation::Date actual, SupportedOperator op) noexcept {
    if (std::isnan(actual.timeIntervalSinceReferenceDate()))
        return holds(std::partial_ordering::unordered, op);
    try {
        // Dates beyond the calendar's range read as its far ends, which still lie after (or before) any
        // day a definition names.
        const auto components = foundation::Calendar(operand.timeZone).dateComponents(actual);
        // Years before the common era count backwards; as astronomical years they keep their order.
        const int year = components.era == 0 ? 1 - components.year : components.year;
        const auto order = std::tuple(year, components.month, components.day) <=>
                           std::tuple(operand.year, operand.month, operand.day);
        return holds(order, op);
    } catch (...) {
        return holds(std::partial_ordering::unordered, op);
    }
}

bool compareDateTime(foundation::Date operand, foundation::Date actual, SupportedOperator op) noexcept {
    // Whole minutes cut toward zero, kept as doubles: for every date whose minute number fits a 64-bit
    // integer this is that integer, and a date far outside that range still orders (or, as not-a-number,
    // does not) instead of overflowing a conversion.
    const double actualMinute = std::trunc(actual.timeIntervalSince1970() / 60.0);
    const double operandMinute = std::trunc(operand.timeIntervalSince1970() / 60.0);
    return holds(actualMinute <=> operandMinute, op);
}

bool compareClockTime(const ClockTime& operand, foundation::Date actual, SupportedOperator op) noexcept {
    if (!readableByCalendar(actual)) return holds(std::partial_ordering::unordered, op);
    try {
        const auto components = foundation::Calendar(operand.timeZone).dateComponents(actual);
        const std::int64_t actualMinute = std::int64_t{components.hour} * 60 + components.minute;
        const std::int64_t operandMinute = std::int64_t{operand.hour} * 60 + operand.minute;
        return holds(actualMinute <=> operandMinute, op);
    } catch (...) {
        return holds(std::partial_ordering::unordered, op);
    }
}

bool compareDayOfWeek(const DayOfWeek& operand, foundation::Date actual, bool notEqual) noexcept {
    if (!readableByCalendar(actual)) return notEqual;
    try {
        const auto components = foundation::Calendar(operand.timeZone).dateComponents(actual);
        return (components.weekday == operand.weekday) != notEqual;
    } catch (...) {
        return notEqual;
    }
}

}  // namespace tvm::DateComparator
