#pragma once

#include <string>
#include <type_traits>

#include "PrivateSide/Common/Network/JsonDecoding.hpp"

namespace tvm {

// A native form's colours as sent. Decode only: every role is a required string; whether it is a colour
// is the theme mapping's call.

/// The nine colour roles of one appearance, each a hexadecimal colour text.
struct ApiNAFColorPalette {
    std::string surface;
    std::string onSurface;
    std::string onSurfaceVariant;
    std::string accent;
    std::string onAccent;
    std::string accentContainer;
    std::string onAccentContainer;
    std::string outline;
    std::string inputSurface;
};

struct ApiNAFColorTheme {
    ApiNAFColorPalette light;
    ApiNAFColorPalette dark;
};

struct ApiNAFTheme {
    ApiNAFColorTheme colorTheme;
};

ApiNAFColorPalette fromJson(const JsonValue& value, std::type_identity<ApiNAFColorPalette>);
ApiNAFColorTheme fromJson(const JsonValue& value, std::type_identity<ApiNAFColorTheme>);
ApiNAFTheme fromJson(const JsonValue& value, std::type_identity<ApiNAFTheme>);

}  // namespace tvm
