#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace tvm {

/// The one table of an enumeration's raw values: each case with its text.
template <typename Enum, std::size_t N>
using RawValueTable = std::array<std::pair<Enum, std::string_view>, N>;

/// The raw value of `value` in `table`; empty when the table lacks it.
template <typename Enum, std::size_t N>
constexpr std::string_view rawValueIn(const RawValueTable<Enum, N>& table, Enum value) noexcept {
    for (const auto& [candidate, raw] : table) {
        if (candidate == value) return raw;
    }
    return {};
}

/// The case whose raw value is exactly `raw` (letter case included, no trimming), or none.
template <typename Enum, std::size_t N>
constexpr std::optional<Enum> caseForRawValue(const RawValueTable<Enum, N>& table,
                                              std::string_view raw) noexcept {
    for (const auto& [candidate, text] : table) {
        if (text == raw) return candidate;
    }
    return std::nullopt;
}

}  // namespace tvm
