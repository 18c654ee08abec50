#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "PrivateSide/Common/RawValues.hpp"

namespace tvm {

/// The kind of interface the device's current network path goes over, as the remote error log reports
/// it ("networkType").
enum class NetworkType {
    wifi,        // the path uses a Wi-Fi interface
    mobileData,  // the path uses a cellular interface and no Wi-Fi interface
    unknown,     // neither, or no path has been seen yet
};

namespace detail {
inline constexpr RawValueTable<NetworkType, 3> kNetworkTypeRawValues{{
    {NetworkType::wifi, "WIFI"},
    {NetworkType::mobileData, "MOBILE_DATA"},
    {NetworkType::unknown, "UNKNOWN"},
}};
}  // namespace detail

constexpr std::string_view toRaw(NetworkType type) noexcept {
    return rawValueIn(detail::kNetworkTypeRawValues, type);
}

/// The network type whose raw value is exactly `raw` (letter case included), or none.
constexpr std::optional<NetworkType> networkTypeFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(detail::kNetworkTypeRawValues, raw);
}

}  // namespace tvm
