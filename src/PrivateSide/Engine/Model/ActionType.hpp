#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace tvm {

/// The three kinds of action an intercept can show.
enum class ActionType {
    legacyNativeAppFeedback,  // a legacy-format form in the embedded feedback dialog
    nativeAppFeedback,        // a native feedback form
    bigTovenmarkSurvey,       // a web survey
};

inline constexpr std::array<std::pair<ActionType, std::string_view>, 3> kActionTypeRawValues{{
    {ActionType::legacyNativeAppFeedback, "NativeAppFeedback"},
    {ActionType::nativeAppFeedback, "NativeAppFeedback2"},
    {ActionType::bigTovenmarkSurvey, "BigTovenmarkSurvey"},
}};

constexpr std::string_view toRaw(ActionType type) {
    for (const auto& [value, raw] : kActionTypeRawValues)
        if (value == type) return raw;
    return {};
}

/// Exact and case-sensitive: any other text answers no value.
constexpr std::optional<ActionType> actionTypeFromRaw(std::string_view raw) {
    for (const auto& [value, text] : kActionTypeRawValues)
        if (text == raw) return value;
    return std::nullopt;
}

}  // namespace tvm
