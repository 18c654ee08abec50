#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "PrivateSide/Common/RawValues.hpp"

namespace tvm {

/// How a logic node or a compound condition combines its inputs.
enum class LogicType { andLogic, orLogic };

inline constexpr RawValueTable<LogicType, 2> kLogicTypeRawValues{{
    {LogicType::andLogic, "AND"},
    {LogicType::orLogic, "OR"},
}};

constexpr std::string_view toRaw(LogicType type) noexcept {
    return rawValueIn(kLogicTypeRawValues, type);
}

/// Exact and case-sensitive: any other text answers no value.
constexpr std::optional<LogicType> logicTypeFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(kLogicTypeRawValues, raw);
}

/// The name messages interpolate: "and" or "or" (not the raw value).
constexpr std::string_view caseName(LogicType type) noexcept {
    return type == LogicType::andLogic ? "and" : "or";
}

}  // namespace tvm
