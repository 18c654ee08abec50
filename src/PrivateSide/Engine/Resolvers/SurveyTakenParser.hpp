#pragma once

#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "PrivateSide/Common/RawValues.hpp"
#include "PrivateSide/Engine/Model/Condition.hpp"
#include "PrivateSide/Engine/Model/Outcomes.hpp"
#include "PrivateSide/Engine/Resolvers/DateComparator.hpp"

namespace tvm {

/// Whether a survey-taken condition asks for a showing that satisfies the relation, or for none.
enum class SurveyTakenQuantifier { any, none };

inline constexpr RawValueTable<SurveyTakenQuantifier, 2> kSurveyTakenQuantifierRawValues{{
    {SurveyTakenQuantifier::any, "ANY"},
    {SurveyTakenQuantifier::none, "NONE"},
}};

constexpr std::string_view toRaw(SurveyTakenQuantifier quantifier) noexcept {
    return rawValueIn(kSurveyTakenQuantifierRawValues, quantifier);
}

/// A survey-taken condition taken apart: whose stamp, which day, which quantifier, which relation.
struct SurveyTakenCondition {
    std::string surveyId;
    CalendarDay date;
    SurveyTakenQuantifier quantifier;
    DateComparator::SupportedOperator op;
};

/// Reads "<surveyId>:SurveyTaken:<ANY|NONE>" conditions with a day operand.
class SurveyTakenParser {
public:
    explicit SurveyTakenParser(std::set<Operator> supportedOperators)
        : supportedOperators_(std::move(supportedOperators)) {}

    /// Checks the operand (a day), then the operator, then the property text, in this order.
    std::expected<SurveyTakenCondition, ResolverError> parse(const ConditionDetail& condition) const;

    /// The survey id and quantifier of a property text. Pieces are split at ":" with empty ones dropped
    /// (":S7:SurveyTaken:ANY" reads); exactly three, the second "SurveyTaken", the third "ANY" or "NONE",
    /// all case-sensitive.
    static std::expected<std::pair<std::string, SurveyTakenQuantifier>, ResolverError> parsePropertyKey(
        std::string_view property);

    const std::set<Operator>& supportedOperators() const noexcept { return supportedOperators_; }

private:
    std::set<Operator> supportedOperators_;
};

}  // namespace tvm
