/*
 * Turns a survey-taken condition into a SurveyTakenCondition. parse() refuses a non-day operand
 * first, then an operator outside the set given at construction. Last it refuses a property text
 * that parsePropertyKey cannot split into an id, the literal SurveyTaken and a quantifier.
 */
#include "PrivateSide/Engine/Resolvers/SurveyTakenParser.hpp"

#include <algorithm>
#include <vector>

namespace tvm {

std::expected<SurveyTakenCondition, ResolverError> SurveyTakenParser::parse(
    const ConditionDetail& condition) const {
    const CalendarDay* day = condition.operand.asDate();
    if (!day) return std::unexpected(ResolverError::unsupportedOperandType(condition.operand));
    if (!supportedOperators_.contains(condition.op))
        return std::unexpected(ResolverError::unsupportedOperator(condition.op));
    auto key = parsePropertyKey(condition.property);
    if (!key) return std::unexpected(std::move(key.error()));
    return SurveyTakenCondition{std::move(key->first), *day, key->second,
                                DateComparator::supportedOperator(condition.op)};
}

std::expected<std::pair<std::string, SurveyTakenQuantifier>, ResolverError>
SurveyTakenParser::parsePropertyKey(std::string_view property) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // `<=` lets one last pass take the tail. For "a:b", the first pass takes "a"; the second finds
    // no colon, clamps it to 3 and takes "b"; start then becomes 4 and the loop stops. An empty
    // text yields no pieces and is refused.
    while (start <= property.size()) {
        const std::size_t colon = std::min(property.find(':', start), property.size());
        if (colon > start) pieces.push_back(property.substr(start, colon - start));
        start = colon + 1;
    }
    // A wrong piece count or middle piece gets a message naming the text; an unknown quantifier
    // reports only the text itself.
    if (pieces.size() != 3 || pieces[1] != "SurveyTaken")
        return std::unexpected(ResolverError::incorrectPropertyKey(
            "Incorrect property key for SurveyTaken: " + std::string(property)));
    const auto quantifier = caseForRawValue(kSurveyTakenQuantifierRawValues, pieces[2]);
    if (!quantifier) return std::unexpected(ResolverError::incorrectPropertyKey(std::string(property)));
    return std::pair(std::string(pieces[0]), *quantifier);
}

}  // namespace tvm
