#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "PrivateSide/Common/RawValues.hpp"

namespace tvm {

/// The kinds of condition an evaluation node decides; each has its own resolver.
enum class EvaluationType {
    customProperty,
    screenChange,
    sampling,
    customEvent,
    timeMsBetween,
    surveyTaken,
    currentDateTime,
    buttonTap,
};

inline constexpr RawValueTable<EvaluationType, 8> kEvaluationTypeRawValues{{
    {EvaluationType::customProperty, "CUSTOM_PROPERTY"},
    {EvaluationType::screenChange, "SCREEN_CHANGE"},
    {EvaluationType::sampling, "SAMPLING"},
    {EvaluationType::customEvent, "CUSTOM_EVENT"},
    {EvaluationType::timeMsBetween, "TIME_MS_BETWEEN"},
    {EvaluationType::surveyTaken, "SURVEY_TAKEN"},
    {EvaluationType::currentDateTime, "CURRENT_DATE_TIME"},
    {EvaluationType::buttonTap, "BUTTON_TAP"},
}};

/// Every case, in declaration order.
inline constexpr std::array<EvaluationType, 8> kAllEvaluationTypes{
    EvaluationType::customProperty,  EvaluationType::screenChange,  EvaluationType::sampling,
    EvaluationType::customEvent,     EvaluationType::timeMsBetween, EvaluationType::surveyTaken,
    EvaluationType::currentDateTime, EvaluationType::buttonTap,
};

constexpr std::string_view toRaw(EvaluationType type) noexcept {
    return rawValueIn(kEvaluationTypeRawValues, type);
}

/// Exact and case-sensitive: any other text answers no value.
constexpr std::optional<EvaluationType> evaluationTypeFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(kEvaluationTypeRawValues, raw);
}

}  // namespace tvm
