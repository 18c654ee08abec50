/*
 * Decides a date-time condition without waiting: resolve completes at once with decide's answer.
 * decide reads the clock once and tries the operand kinds in order: point in time, calendar day,
 * clock time, weekday. Each comparison goes through DateComparator.
 */
#include "PrivateSide/Engine/Resolvers/CurrentDateTimeResolver.hpp"

#include <utility>

#include "PrivateSide/Common/DateTexts/DateFormatters.hpp"
#include "PrivateSide/Engine/Resolvers/DateComparator.hpp"

namespace tvm {

CurrentDateTimeResolver::CurrentDateTimeResolver(ConditionDetail condition, WallClock wallClock)
    : condition_(std::move(condition)), currentTimeProvider_(std::move(wallClock)) {}

concurrency::Task<ResolverResult> CurrentDateTimeResolver::resolve() {
    co_return decide();
}

ResolverResult CurrentDateTimeResolver::decide() const {
    // One reading of the clock serves the whole decision and its texts.
    const foundation::Date now = currentTimeProvider_();
    const Operand& operand = condition_.operand;
    // The converted operator serves the first three comparisons; weekday operands use the raw
    // operator instead.
    const auto compared = DateComparator::supportedOperator(condition_.op);
    // A comparison becomes either success or a restart-asking failure. The failure reports the
    // expected text against the current time formatted in UTC.
    const auto decided = [&](bool passed, std::string expected) {
        if (passed) return ResolverResult::success({});
        return ResolverResult::failure(
            ResolverFailure::valueMismatch(std::string(reportedProperty), std::move(expected),
                                           utcDateTimeFormatter().string(now)),
            true);
    };

    if (const auto* dateTime = operand.asDateTime())
        return decided(DateComparator::compareDateTime(*dateTime, now, compared),
                       utcDateTimeFormatter().string(*dateTime));
    if (const auto* day = operand.asDate())
        return decided(DateComparator::compareCalendarDay(*day, now, compared), day->description(now));
    if (const auto* time = operand.asTime())
        return decided(DateComparator::compareClockTime(*time, now, compared), time->description(now));
    if (const auto* weekday = operand.asDayOfWeek()) {
        // Weekdays compare only for equality: NE passes the inverted flag, and any other operator
        // makes the node invalid.
        if (condition_.op != Operator::EQ && condition_.op != Operator::NE)
            return ResolverResult::invalid(ResolverError::unsupportedOperator(condition_.op));
        return decided(DateComparator::compareDayOfWeek(*weekday, now, condition_.op == Operator::NE),
                       weekday->description(now));
    }
    // An operand of any other kind makes the node invalid.
    return ResolverResult::invalid(ResolverError::unsupportedOperandType(operand));
}

}  // namespace tvm
