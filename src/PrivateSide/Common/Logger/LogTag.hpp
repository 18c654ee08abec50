#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "PrivateSide/Common/RawValues.hpp"

namespace tvm {

/// The logger's categories. Each one writes through a platform logger of its own, whose category is
/// the tag's raw value.
enum class LogTag {
    memoryUse,
    lifecycle,
    signal,
    detection,
    sessionReplay,
    network,
    navigation,
    storage,
    evaluation,
    voc,
    reporting,
    nodeProcessing,
    eventStream,
};

namespace detail {
// The one table of raw values, in declaration order (the enumerators index it).
inline constexpr RawValueTable<LogTag, 13> kLogTagRawValues{{
    {LogTag::memoryUse, "MEMORY_USE"},
    {LogTag::lifecycle, "LIFECYCLE"},
    {LogTag::signal, "SIGNAL"},
    {LogTag::detection, "DETECTION"},
    {LogTag::sessionReplay, "SESSION_REPLAY"},
    {LogTag::network, "NETWORK"},
    {LogTag::navigation, "NAVIGATION"},
    {LogTag::storage, "STORAGE"},
    {LogTag::evaluation, "EVALUATION"},
    {LogTag::voc, "VOC"},
    {LogTag::reporting, "REPORTING"},
    {LogTag::nodeProcessing, "NODE_PROCESSING"},
    {LogTag::eventStream, "EVENT_STREAM"},
}};
}  // namespace detail

inline constexpr std::size_t kLogTagCount = detail::kLogTagRawValues.size();

/// Every tag, in declaration order.
inline constexpr std::array<LogTag, kLogTagCount> allLogTags = [] {
    std::array<LogTag, kLogTagCount> tags{};
    for (std::size_t i = 0; i < kLogTagCount; ++i) tags[i] = detail::kLogTagRawValues[i].first;
    return tags;
}();

/// Position of `tag` in the declaration order.
constexpr std::size_t indexOf(LogTag tag) noexcept {
    return static_cast<std::size_t>(tag);
}

constexpr std::string_view toRaw(LogTag tag) noexcept {
    return rawValueIn(detail::kLogTagRawValues, tag);
}

/// The tag whose raw value is exactly `raw` (letter case included), or none.
constexpr std::optional<LogTag> logTagFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(detail::kLogTagRawValues, raw);
}

// The table is indexed by the enumerators: keep both in the same order.
static_assert([] {
    for (std::size_t i = 0; i < kLogTagCount; ++i) {
        if (indexOf(detail::kLogTagRawValues[i].first) != i) return false;
    }
    return true;
}());

}  // namespace tvm
