#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "PrivateSide/Common/RawValues.hpp"

namespace tvm {

/// What kind of host the framework runs in. The raw value goes to the services as "T_CLIENT_TYPE";
/// the enumerators keep the raw values' spelling so the two cannot be confused.
enum class ClientType {
    TvmSdkIOS,             // a native host
    TvmSdkIOSReactNative,  // a React Native host, through its wrapper
};

namespace detail {
inline constexpr RawValueTable<ClientType, 2> kClientTypeRawValues{{
    {ClientType::TvmSdkIOS, "TvmSdkIOS"},
    {ClientType::TvmSdkIOSReactNative, "TvmSdkIOSReactNative"},
}};
}  // namespace detail

constexpr std::string_view toRaw(ClientType type) noexcept {
    return rawValueIn(detail::kClientTypeRawValues, type);
}

/// The client type whose raw value is exactly `raw` (letter case included), or none.
constexpr std::optional<ClientType> clientTypeFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(detail::kClientTypeRawValues, raw);
}

static_assert([] {
    for (std::size_t i = 0; i < detail::kClientTypeRawValues.size(); ++i) {
        if (static_cast<std::size_t>(detail::kClientTypeRawValues[i].first) != i) return false;
    }
    return true;
}());

}  // namespace tvm
