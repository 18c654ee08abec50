#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace tvm {

/// Whether an event was reported by the host through the public interface (`manual`) or captured by
/// an automatic detector (raw value "auto"; `auto` is a keyword in C++).
enum class DetectionType { manual, automatic };

namespace detail {
inline constexpr std::array<std::pair<DetectionType, std::string_view>, 2> kDetectionTypeRawValues{{
    {DetectionType::manual, "manual"},
    {DetectionType::automatic, "auto"},
}};
}  // namespace detail

constexpr std::string_view toRaw(DetectionType type) noexcept {
    for (const auto& [candidate, raw] : detail::kDetectionTypeRawValues) {
        if (candidate == type) return raw;
    }
    return {};
}

/// The type whose raw value is exactly `raw` (letter case included), or none.
constexpr std::optional<DetectionType> detectionTypeFromRaw(std::string_view raw) noexcept {
    for (const auto& [type, text] : detail::kDetectionTypeRawValues) {
        if (text == raw) return type;
    }
    return std::nullopt;
}

}  // namespace tvm
