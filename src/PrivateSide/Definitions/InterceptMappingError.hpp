#pragma once

#include <optional>
#include <string>

#include "PrivateSide/Definitions/ApiNodeCondition.hpp"

namespace tvm {

/// The one error of the definition mapping: the first thing a definition holds that the framework does
/// not understand. It refuses the whole definition; `mapIntercepts` logs it and leaves the definition out.
class InterceptMappingError {
public:
    enum class Kind {
        unknownNodeType,
        unknownEvaluationType,
        unknownLogicType,
        unknownApiCondition,
        unknownOperator,
        unknownActionType,
        invalidOperandValue,
        emptyActionType,
        missingActionId,
        insufficientNativeAlertButtons,
        multipleCancelButtons,
        missingNativeAlertLocalizedTexts,
    };

    /// The node's type text as decoded.
    static InterceptMappingError unknownNodeType(std::string type);
    /// The evaluation type as sent, empty when absent.
    static InterceptMappingError unknownEvaluationType(std::string type);
    /// The logic type as sent, empty when absent.
    static InterceptMappingError unknownLogicType(std::string type);
    /// "apiCondition is nil", "conditionDetail is nil" or the condition's type as sent.
    static InterceptMappingError unknownApiCondition(std::string detail);
    static InterceptMappingError unknownOperator(std::string op);
    static InterceptMappingError unknownActionType(std::string type);
    /// An operand value that does not fit or parse as its declared type.
    static InterceptMappingError invalidOperandValue(std::string stringValue,
                                                     ApiOperandValueType expectedType);
    static InterceptMappingError emptyActionType();
    static InterceptMappingError missingActionId();
    static InterceptMappingError insufficientNativeAlertButtons();
    static InterceptMappingError multipleCancelButtons();
    static InterceptMappingError missingNativeAlertLocalizedTexts();

    Kind kind() const noexcept { return kind_; }
    /// The text payload (the operand's `stringValue` for `invalidOperandValue`); empty for the cases
    /// without one.
    const std::string& text() const noexcept { return text_; }
    /// Only for `invalidOperandValue`.
    std::optional<ApiOperandValueType> expectedType() const noexcept { return expectedType_; }

    /// The case name with its payload, as log lines carry it: `unknownOperator("eq")`,
    /// `invalidOperandValue(stringValue: "x", expectedType: ApiOperandValueType.date)`, `missingActionId`.
    std::string rendering() const;

private:
    InterceptMappingError(Kind kind, std::string text, std::optional<ApiOperandValueType> expectedType = {})
        : kind_(kind), text_(std::move(text)), expectedType_(expectedType) {}

    Kind kind_;
    std::string text_;
    std::optional<ApiOperandValueType> expectedType_;
};

}  // namespace tvm
