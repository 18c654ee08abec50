#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace tvm {

/// Whether the screens of a screen change appeared or disappeared.
enum class ScreenChangeType { appear, disappear };

namespace detail {
inline constexpr std::array<std::pair<ScreenChangeType, std::string_view>, 2> kScreenChangeTypeRawValues{{
    {ScreenChangeType::appear, "appear"},
    {ScreenChangeType::disappear, "disappear"},
}};
}  // namespace detail

constexpr std::string_view toRaw(ScreenChangeType type) noexcept {
    for (const auto& [candidate, raw] : detail::kScreenChangeTypeRawValues) {
        if (candidate == type) return raw;
    }
    return {};
}

/// The type whose raw value is exactly `raw` (letter case included), or none.
constexpr std::optional<ScreenChangeType> screenChangeTypeFromRaw(std::string_view raw) noexcept {
    for (const auto& [type, text] : detail::kScreenChangeTypeRawValues) {
        if (text == raw) return type;
    }
    return std::nullopt;
}

}  // namespace tvm
