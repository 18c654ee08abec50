/*
 * Decides a property condition synchronously: resolve() only returns decide(). decide() picks a
 * branch by the operand's kind, reads the stored value of that type through propertyReader_, and
 * compares it under the condition's operator. A missing value or a failed typed read becomes a
 * not-found failure, and a mismatch becomes a valueMismatch failure with expected and actual
 * texts; both ask for a restart cued by a stored write. Date operands go to DateComparator, and
 * the texts for day, clock-time and weekday operands are dated by wallClock_.
 */
#include "PrivateSide/Engine/Resolvers/PropertyResolver.hpp"

#include <compare>
#include <optional>
#include <type_traits>
#include <utility>

#include "PrivateSide/Common/DateTexts/DateFormatters.hpp"
#include "PrivateSide/Common/DateTexts/NumberText.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/Common/Storage/LogStorageError.hpp"
#include "PrivateSide/Engine/Resolvers/DateComparator.hpp"
#include "platform/foundation/StringUnicode.hpp"

namespace tvm {
namespace {

using DateComparator::SupportedOperator;

ResolverResult passed() {
    return ResolverResult::success({});
}

// The engine restarts after a property mismatch: the host may set the property before the next cycle.
// Stored values are compared with fixed operands, so only a write can change the answer.
ResolverResult mismatch(const std::string& property, std::string expected, std::string actual) {
    return ResolverResult::failure(
        ResolverFailure::valueMismatch(property, std::move(expected), std::move(actual)), true,
        RestartCue::storedWrite);
}

bool isEqualityOperator(Operator op) {
    return op == Operator::EQ || op == Operator::NE;
}

// Unordered (a stored not-a-number) satisfies `NE` only.
bool holds(std::partial_ordering order, Operator op) {
    switch (op) {
        case Operator::EQ:
            return order == std::partial_ordering::equivalent;
        case Operator::NE:
            return order != std::partial_ordering::equivalent;
        case Operator::GT:
            return order == std::partial_ordering::greater;
        case Operator::GTE:
            return order == std::partial_ordering::greater || order == std::partial_ordering::equivalent;
        case Operator::LT:
            return order == std::partial_ordering::less;
        case Operator::LTE:
            return order == std::partial_ordering::less || order == std::partial_ordering::equivalent;
    }
    // Any operator not listed above holds nothing.
    return false;
}

// The actual side of every date mismatch text goes through this formatter, whatever zone the
// comparison itself used.
std::string utcText(foundation::Date date) {
    return utcDateTimeFormatter().string(date);
}

}  // namespace

PropertyResolver::PropertyResolver(ConditionDetail condition,
                                   std::shared_ptr<const PropertyReading> propertyReader, WallClock wallClock,
                                   std::shared_ptr<TovenmarkLogProtocol> logger)
    : condition_(std::move(condition)),
      propertyReader_(std::move(propertyReader)),
      wallClock_(std::move(wallClock)),
      logger_(std::move(logger)) {
    // The clock is checked here, before any decision could need it for a mismatch text.
    if (!wallClock_) missingCollaborator("the property resolver needs a clock");
}

concurrency::Task<ResolverResult> PropertyResolver::resolve() {
    co_return decide();
}

ResolverResult PropertyResolver::decide() const {
    const std::string& key = condition_.property;
    const Operator op = condition_.op;
    const Operand& operand = condition_.operand;
    // This is shared by every operand kind, so an absent value answers the same way whatever its
    // type.
    const auto notFound = [&] {
        return ResolverResult::failure(ResolverFailure::notFound("No value found for property: " + key), true,
                                       RestartCue::storedWrite);
    };
    // A typed read's failure is logged here (the text read logs its own) and then counts as no value.
    const auto typed = [&](const auto& read) {
        if (!read) {
            logStorageError(read.error(), key, StorageOperation::get, *logger_);
            // The return type unwraps the read's success type once more, so both branches yield an
            // optional of the plain value, and a failed read looks like an absent one to the
            // caller.
            return std::optional<typename std::decay_t<decltype(read)>::value_type::value_type>();
        }
        return *read;
    };

    switch (operand.kind()) {
        case Operand::Kind::string: {
            const auto stored = propertyReader_->string(key);
            // The value is checked before the operator, so an ordering operator on text still
            // answers not found when the property is absent.
            if (!stored) return notFound();
            if (!isEqualityOperator(op))
                return ResolverResult::invalid(ResolverError::unsupportedOperator(op));
            const bool equal = foundation::canonicallyEquals(*stored, *operand.asString());
            // `equal == (op == EQ)` passes EQ on canonically equal text and NE on different text.
            if (equal == (op == Operator::EQ)) return passed();
            return mismatch(key, *operand.asString(), *stored);
        }
        case Operand::Kind::integer:
        case Operand::Kind::doubleValue: {
            const auto stored = typed(propertyReader_->number(key));
            if (!stored) return notFound();
            // An integer operand widens to double, so both numeric kinds share one comparison.
            // Example: stored 2.5 against integer 3 under LT orders less and passes, while a
            // stored not-a-number passes only NE.
            const double expected =
                operand.asInteger() ? static_cast<double>(*operand.asInteger()) : *operand.asDouble();
            if (holds(*stored <=> expected, op)) return passed();
            return mismatch(key, numberText(expected), numberText(*stored));
        }
        case Operand::Kind::boolean: {
            const auto stored = typed(propertyReader_->boolean(key));
            if (!stored) return notFound();
            if (!isEqualityOperator(op))
                return ResolverResult::invalid(ResolverError::unsupportedOperator(op));
            const bool expected = *operand.asBoolean();
            // Example: stored true against operand false under NE gives false == false, so it
            // passes.
            if ((*stored == expected) == (op == Operator::EQ)) return passed();
            return mismatch(key, expected ? "true" : "false", *stored ? "true" : "false");
        }
        case Operand::Kind::dateTime:
        case Operand::Kind::date:
        case Operand::Kind::time:
        case Operand::Kind::dayOfWeek: {
            const auto stored = typed(propertyReader_->date(key));
            if (!stored) return notFound();
            // The operator is mapped before the operand's exact kind is known. Only the weekday
            // branch refuses ordering operators, because date-times, days and clock times are
            // ordered with all six.
            const SupportedOperator compared = DateComparator::supportedOperator(op);
            // The accessors are tried in turn; a weekday operand is the one left when none of the
            // first three applies.
            if (const auto* dateTime = operand.asDateTime()) {
                if (DateComparator::compareDateTime(*dateTime, *stored, compared)) return passed();
                return mismatch(key, utcText(*dateTime), utcText(*stored));
            }
            if (const auto* day = operand.asDate()) {
                if (DateComparator::compareCalendarDay(*day, *stored, compared)) return passed();
                // Day and clock-time operands are described against the current wall-clock time,
                // while the stored side stays in UTC text.
                return mismatch(key, day->description(wallClock_()), utcText(*stored));
            }
            if (const auto* time = operand.asTime()) {
                if (DateComparator::compareClockTime(*time, *stored, compared)) return passed();
                return mismatch(key, time->description(wallClock_()), utcText(*stored));
            }
            const auto& weekday = *operand.asDayOfWeek();
            if (!isEqualityOperator(op))
                return ResolverResult::invalid(ResolverError::unsupportedOperator(op));
            // compareDayOfWeek takes NE as its inversion flag rather than as an operator.
            if (DateComparator::compareDayOfWeek(weekday, *stored, op == Operator::NE)) return passed();
            return mismatch(key, weekday.description(wallClock_()), utcText(*stored));
        }
    }
    // Reached only for an operand kind the switch does not name.
    return ResolverResult::invalid(ResolverError::unsupportedOperandType(operand));
}

}  // namespace tvm
