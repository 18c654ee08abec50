#pragma once

#include <array>

#include "PrivateSide/Engine/Model/CalendarValues.hpp"
#include "PrivateSide/Engine/Model/Operator.hpp"
#include "platform/foundation/Date.hpp"

namespace tvm {

/// The one place where the engine compares a point in time with a calendar value or another point in
/// time. Every comparison reads "actual OP operand" (`GT`: the actual date lies after the operand) and
/// reads the actual date in the operand's own zone, never the device's. Stateless; no logging.
///
/// A date no calendar can read never stops the process: a not-a-number date equals nothing and is
/// ordered against nothing (only `NE` holds), and a clock time or weekday of a date beyond the calendar's
/// range answers the same. Such dates come only from damaged records.
namespace DateComparator {

enum class SupportedOperator { EQ, NE, GT, GTE, LT, LTE };

inline constexpr std::array<SupportedOperator, 6> allCases{SupportedOperator::EQ, SupportedOperator::NE,
                                                           SupportedOperator::GT, SupportedOperator::GTE,
                                                           SupportedOperator::LT, SupportedOperator::LTE};

/// A condition's operator, case for case.
constexpr SupportedOperator supportedOperator(Operator op) noexcept {
    switch (op) {
        case Operator::EQ:
            return SupportedOperator::EQ;
        case Operator::NE:
            return SupportedOperator::NE;
        case Operator::GT:
            return SupportedOperator::GT;
        case Operator::GTE:
            return SupportedOperator::GTE;
        case Operator::LT:
            return SupportedOperator::LT;
        case Operator::LTE:
            return SupportedOperator::LTE;
    }
    return SupportedOperator::EQ;
}

/// The actual date's (year, month, day) in the operand's zone against the operand's, years first.
bool compareCalendarDay(const CalendarDay& operand, foundation::Date actual, SupportedOperator op) noexcept;

/// Whole minutes since 1970, cut toward zero (30 s before and 30 s after 1970 are both minute 0).
bool compareDateTime(foundation::Date operand, foundation::Date actual, SupportedOperator op) noexcept;

/// Hour * 60 + minute of the actual date in the operand's zone against the operand's; seconds play no
/// part and there is no wrap-around at midnight.
bool compareClockTime(const ClockTime& operand, foundation::Date actual, SupportedOperator op) noexcept;

/// Whether the actual date's weekday in the operand's zone is the operand's, inverted when `notEqual`.
/// Weekdays have no order; callers refuse every other operator first.
bool compareDayOfWeek(const DayOfWeek& operand, foundation::Date actual, bool notEqual) noexcept;

}  // namespace DateComparator
}  // namespace tvm
