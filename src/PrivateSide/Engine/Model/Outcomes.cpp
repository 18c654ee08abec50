/*
 * Builds the message texts of engine outcomes. Each failure and error type chooses its text by
 * visiting its variant with one lambda per case. Only ResolverError needs `now`, which it uses for
 * the zone offset of an unsupported calendar operand.
 */
#include "PrivateSide/Engine/Model/Outcomes.hpp"

#include <fmt/format.h>

#include "PrivateSide/Common/Logger/LogMetadata.hpp"
#include "PrivateSide/Common/Overloaded.hpp"

namespace tvm {
std::string EvaluationError::rendering() const {
    return "invalidNode(" + quotedTextLiteral(invalidNode) + ")";
}

std::string ResolverFailure::description() const {
    return std::visit(Overloaded{
                          [](const ValueMismatch& m) {
                              // The arguments are not in field order: the actual value comes
                              // first, so property plan with expected gold and actual silver reads
                              // "Value 'silver' for property plan does not match expected:
                              // 'gold'".
                              return fmt::format("Value '{}' for property {} does not match expected: '{}'",
                                                 m.actual, m.property, m.expected);
                          },
                          [](const NotFound& f) { return "Value not found: " + f.message; },
                          [](const DisplayBlocked& b) { return "Display blocked: " + b.message; },
                      },
                      value_);
}

std::string ResolverError::description(foundation::Date now) const {
    return std::visit(
        Overloaded{
            [](const IncorrectPropertyKey& e) { return "Incorrect property key: " + e.key; },
            [](const UnsupportedOperator& e) { return "Unsupported operator: " + std::string(toRaw(e.op)); },
            [now](const UnsupportedOperandType& e) {
                return "Unsupported operand type: " + e.operand.description(now);
            },
            [](const DefinitionUnavailable& e) { return "Definition unavailable: " + e.message; },
        },
        value_);
}

}  // namespace tvm
