#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "PrivateSide/Common/RawValues.hpp"

namespace tvm {

/// Whether the screens of a screen change appeared or disappeared.
enum class ScreenChangeType { appear, disappear };

namespace detail {
inline constexpr RawValueTable<ScreenChangeType, 2> kScreenChangeTypeRawValues{{
    {ScreenChangeType::appear, "appear"},
    {ScreenChangeType::disappear, "disappear"},
}};
}  // namespace detail

constexpr std::string_view toRaw(ScreenChangeType type) noexcept {
    return rawValueIn(detail::kScreenChangeTypeRawValues, type);
}

/// The type whose raw value is exactly `raw` (letter case included), or none.
constexpr std::optional<ScreenChangeType> screenChangeTypeFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(detail::kScreenChangeTypeRawValues, raw);
}

}  // namespace tvm
