#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "PrivateSide/Common/RawValues.hpp"

namespace tvm {

/// The three kinds of action an intercept can show.
enum class ActionType {
    legacyNativeAppFeedback,  // a legacy-format form in the embedded feedback dialog
    nativeAppFeedback,        // a native feedback form
    bigTovenmarkSurvey,       // a web survey
};

inline constexpr RawValueTable<ActionType, 3> kActionTypeRawValues{{
    {ActionType::legacyNativeAppFeedback, "NativeAppFeedback"},
    {ActionType::nativeAppFeedback, "NativeAppFeedback2"},
    {ActionType::bigTovenmarkSurvey, "BigTovenmarkSurvey"},
}};

constexpr std::string_view toRaw(ActionType type) noexcept {
    return rawValueIn(kActionTypeRawValues, type);
}

/// Exact and case-sensitive: any other text answers no value.
constexpr std::optional<ActionType> actionTypeFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(kActionTypeRawValues, raw);
}

}  // namespace tvm
