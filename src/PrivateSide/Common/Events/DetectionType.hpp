#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "PrivateSide/Common/RawValues.hpp"

namespace tvm {

/// Whether an event was reported by the host through the public interface (`manual`) or captured by
/// an automatic detector (raw value "auto"; `auto` is a keyword in C++).
enum class DetectionType { manual, automatic };

namespace detail {
inline constexpr RawValueTable<DetectionType, 2> kDetectionTypeRawValues{{
    {DetectionType::manual, "manual"},
    {DetectionType::automatic, "auto"},
}};
}  // namespace detail

constexpr std::string_view toRaw(DetectionType type) noexcept {
    return rawValueIn(detail::kDetectionTypeRawValues, type);
}

/// The type whose raw value is exactly `raw` (letter case included), or none.
constexpr std::optional<DetectionType> detectionTypeFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(detail::kDetectionTypeRawValues, raw);
}

}  // namespace tvm
