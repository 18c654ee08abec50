/*
 * Creates the definition-mapping error values and renders them as log text. Each factory pairs a
 * Kind with its payload through the private constructor. Six kinds carry the text as sent,
 * invalidOperandValue also carries the declared operand type, and the five structural kinds carry
 * empty text. rendering starts from the kind's name, looked up by the enum's value, and then
 * appends the payload in the shape that kind calls for.
 */
#include "PrivateSide/Definitions/InterceptMappingError.hpp"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "PrivateSide/Common/Logger/LogMetadata.hpp"

namespace tvm {

namespace {

// Entries follow the Kind enumerators in declaration order because rendering indexes this array by
// the enum's value, so adding or reordering a kind needs the same change here.
constexpr std::array<std::string_view, 12> kErrorKindNames{
    "unknownNodeType",       "unknownEvaluationType",
    "unknownLogicType",      "unknownApiCondition",
    "unknownOperator",       "unknownActionType",
    "invalidOperandValue",   "emptyActionType",
    "missingActionId",       "insufficientNativeAlertButtons",
    "multipleCancelButtons", "missingNativeAlertLocalizedTexts",
};

}  // namespace

InterceptMappingError InterceptMappingError::unknownNodeType(std::string type) {
    return {Kind::unknownNodeType, std::move(type)};
}
InterceptMappingError InterceptMappingError::unknownEvaluationType(std::string type) {
    return {Kind::unknownEvaluationType, std::move(type)};
}
InterceptMappingError InterceptMappingError::unknownLogicType(std::string type) {
    return {Kind::unknownLogicType, std::move(type)};
}
InterceptMappingError InterceptMappingError::unknownApiCondition(std::string detail) {
    return {Kind::unknownApiCondition, std::move(detail)};
}
InterceptMappingError InterceptMappingError::unknownOperator(std::string op) {
    return {Kind::unknownOperator, std::move(op)};
}
InterceptMappingError InterceptMappingError::unknownActionType(std::string type) {
    return {Kind::unknownActionType, std::move(type)};
}
InterceptMappingError InterceptMappingError::invalidOperandValue(std::string stringValue,
                                                                 ApiOperandValueType expectedType) {
    // This is the only factory that sets the expected type; every other kind leaves it empty.
    return {Kind::invalidOperandValue, std::move(stringValue), expectedType};
}
InterceptMappingError InterceptMappingError::emptyActionType() {
    return {Kind::emptyActionType, {}};
}
InterceptMappingError InterceptMappingError::missingActionId() {
    return {Kind::missingActionId, {}};
}
InterceptMappingError InterceptMappingError::insufficientNativeAlertButtons() {
    return {Kind::insufficientNativeAlertButtons, {}};
}
InterceptMappingError InterceptMappingError::multipleCancelButtons() {
    return {Kind::multipleCancelButtons, {}};
}
InterceptMappingError InterceptMappingError::missingNativeAlertLocalizedTexts() {
    return {Kind::missingNativeAlertLocalizedTexts, {}};
}

std::string InterceptMappingError::rendering() const {
    // For example, Kind::unknownOperator has value 4, so out starts as "unknownOperator".
    std::string out(kErrorKindNames[static_cast<std::size_t>(kind_)]);
    switch (kind_) {
        case Kind::emptyActionType:
        case Kind::missingActionId:
        case Kind::insufficientNativeAlertButtons:
        case Kind::multipleCancelButtons:
        case Kind::missingNativeAlertLocalizedTexts:
            return out;
        case Kind::invalidOperandValue:
            out += "(stringValue: ";
            appendQuotedTextLiteral(out, text_);
            out += ", expectedType: ApiOperandValueType.";
            // The string fallback would be reached only if the type were unset, which the factory
            // for this kind never allows.
            out += caseName(expectedType_.value_or(ApiOperandValueType::string));
            out += ')';
            return out;
        // This case covers the six kinds that carry text; for example, unknownOperator with "eq"
        // renders as unknownOperator("eq").
        default:
            out += '(';
            appendQuotedTextLiteral(out, text_);
            out += ')';
            return out;
    }
}

}  // namespace tvm
