#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "PrivateSide/Common/Logger/LogMetadata.hpp"

#include "PrivateSide/Common/RawValues.hpp"

namespace tvm {

/// The properties the framework answers by itself about the host application and the device. The
/// host cannot set custom properties under these names, and conditions read them like custom ones.
/// Declaration order is the order in which they are listed everywhere (iteration, log metadata).
enum class AutomaticProperties {
    sdkVersion,
    appVersion,
    deviceId,
    deviceModel,
    platform,
    operatingSystem,
};

namespace detail {
// The one table of raw values, in declaration order (the enumerators index it).
inline constexpr RawValueTable<AutomaticProperties, 6> kAutomaticPropertyRawValues{{
    {AutomaticProperties::sdkVersion, "SDK_VERSION"},
    {AutomaticProperties::appVersion, "APP_VERSION"},
    {AutomaticProperties::deviceId, "DEVICE_ID"},
    {AutomaticProperties::deviceModel, "DEVICE_MODEL"},
    {AutomaticProperties::platform, "PLATFORM"},
    {AutomaticProperties::operatingSystem, "OPERATING_SYSTEM"},
}};
}  // namespace detail

inline constexpr std::size_t kAutomaticPropertyCount = detail::kAutomaticPropertyRawValues.size();

/// Every automatic property, in declaration order.
inline constexpr std::array<AutomaticProperties, kAutomaticPropertyCount> allAutomaticProperties = [] {
    std::array<AutomaticProperties, kAutomaticPropertyCount> all{};
    for (std::size_t i = 0; i < kAutomaticPropertyCount; ++i)
        all[i] = detail::kAutomaticPropertyRawValues[i].first;
    return all;
}();

constexpr std::string_view toRaw(AutomaticProperties property) noexcept {
    return rawValueIn(detail::kAutomaticPropertyRawValues, property);
}

/// The property whose raw value is exactly `raw` (letter case included), or none.
constexpr std::optional<AutomaticProperties> automaticPropertiesFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(detail::kAutomaticPropertyRawValues, raw);
}

/// The lookup every reader of property names uses: the first property, in declaration order, whose raw
/// value equals `name` ignoring letter case (the platform's full case folding), or none. Nothing else is
/// forgiven: blanks or other separators make a different name.
std::optional<AutomaticProperties> automaticPropertiesFromCaseInsensitiveName(std::string_view name);

/// What detection answers and the session keeps: one text per property. A `std::map` keyed by the
/// enumeration iterates in declaration order.
using AutomaticPropertiesSnapshot = std::map<AutomaticProperties, std::string>;

/// The snapshot as log metadata: raw property names as keys, in declaration order.
LogMetadata logMetadata(const AutomaticPropertiesSnapshot& snapshot);

// The table is indexed by the enumerators: keep both in the same order.
static_assert([] {
    for (std::size_t i = 0; i < kAutomaticPropertyCount; ++i) {
        if (static_cast<std::size_t>(detail::kAutomaticPropertyRawValues[i].first) != i) return false;
    }
    return true;
}());

}  // namespace tvm
