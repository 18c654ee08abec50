#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "PrivateSide/Form/Model/ApiNAFTheme.hpp"
#include "PrivateSide/Form/Model/NAFMappingError.hpp"
#include "platform/uikit/UIColor.hpp"

namespace tvm {

/// The nine colour roles a native form is drawn in, each a dynamic colour that shows its dark value in
/// the dark appearance and its light value otherwise. Immutable; copies share the colours.
struct NAFColors {
    uikit::UIColorRef surface;
    uikit::UIColorRef onSurface;
    uikit::UIColorRef onSurfaceVariant;
    uikit::UIColorRef accent;
    uikit::UIColorRef onAccent;
    uikit::UIColorRef accentContainer;
    uikit::UIColorRef onAccentContainer;
    uikit::UIColorRef outline;
    uikit::UIColorRef inputSurface;
};

/// The built-in palette, made once on first use (safe under concurrent first use).
const NAFColors& defaultNAFColors();

/// A colour from a hexadecimal text: an optional leading "#", then exactly 6 (RRGGBB, opaque) or 8
/// (RRGGBBAA) hexadecimal digits of either case, and nothing else (no blank, no "0x"). Null otherwise.
uikit::UIColorRef colorFromHex(std::string_view hex);

/// One dynamic colour from two 24-bit RGB values (red in the high byte), both opaque.
uikit::UIColorRef makeDynamicColor(std::uint32_t light, std::uint32_t dark);

/// One dynamic colour from two hexadecimal texts; the light one is read first, and the first that is no
/// colour fails with `invalidThemeColor` carrying that text.
std::expected<uikit::UIColorRef, NAFMappingError> makeDynamicColor(std::string_view lightHex,
                                                                   std::string_view darkHex);

/// The nine roles from the sent light and dark palettes, in role order; the first role that fails stops
/// the mapping with its error.
std::expected<NAFColors, NAFMappingError> mapNAFColors(const ApiNAFColorTheme& colorTheme);

}  // namespace tvm
