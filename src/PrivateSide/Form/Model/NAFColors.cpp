/*
 * Turns hexadecimal colour texts into colours and pairs a light and a dark colour into one dynamic
 * colour that picks by interface style. Theme mapping walks the nine roles through a
 * member-pointer table and parses each role's light and dark text. The built-in palette is made
 * from fixed 24-bit values instead.
 */
#include "PrivateSide/Form/Model/NAFColors.hpp"

#include <optional>

namespace tvm {

namespace {

std::optional<std::uint32_t> hexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
    return std::nullopt;
}

// Picks one byte and scales it to 0…1: for 0x80FF00 with shift 16 the byte is 0x80, which is 128,
// giving about 0.502.
uikit::CGFloat component(std::uint32_t value, int shift) {
    return static_cast<uikit::CGFloat>((value >> shift) & 0xFFu) / 255.0;
}

uikit::UIColorRef opaqueColor(std::uint32_t rgb) {
    return uikit::UIColor::rgba(component(rgb, 16), component(rgb, 8), component(rgb, 0), 1.0);
}

uikit::UIColorRef dynamicOf(uikit::UIColorRef light, uikit::UIColorRef dark) {
    // The provider reads nothing but the two colours it holds, so it may run on any thread.
    return uikit::UIColor::dynamic(
        [light = std::move(light), dark = std::move(dark)](const uikit::UITraitCollection& traits) {
            // Every style other than dark, an unspecified one included, gets the light colour.
            return traits.userInterfaceStyle == uikit::UIUserInterfaceStyle::dark ? dark : light;
        });
}

}  // namespace

uikit::UIColorRef colorFromHex(std::string_view hex) {
    // Only one "#" is dropped, so "##" then fails on length or on a digit; an empty text fails on
    // length.
    if (hex.starts_with('#')) hex.remove_prefix(1);
    if (hex.size() != 6 && hex.size() != 8) return nullptr;
    std::uint32_t value = 0;
    for (const char c : hex) {
        const auto digit = hexDigit(c);
        if (!digit) return nullptr;
        // Eight digits fill exactly 32 bits, so nothing is shifted out: "FF000080" gives
        // 0xFF000080.
        value = (value << 4) | *digit;
    }
    if (hex.size() == 6) return opaqueColor(value);
    // Eight digits read as RRGGBBAA, with red in the top byte and alpha in the lowest, so
    // "FF000080" is red at alpha about 0.502.
    return uikit::UIColor::rgba(component(value, 24), component(value, 16), component(value, 8),
                                component(value, 0));
}

uikit::UIColorRef makeDynamicColor(std::uint32_t light, std::uint32_t dark) {
    return dynamicOf(opaqueColor(light), opaqueColor(dark));
}

std::expected<uikit::UIColorRef, NAFMappingError> makeDynamicColor(std::string_view lightHex,
                                                                   std::string_view darkHex) {
    auto light = colorFromHex(lightHex);
    // The error carries the text as passed, any "#" included, since only colorFromHex's own copy
    // was stripped; the dark text is not read when this fails.
    if (!light) return std::unexpected(NAFMappingError::invalidThemeColor(std::string(lightHex)));
    auto dark = colorFromHex(darkHex);
    if (!dark) return std::unexpected(NAFMappingError::invalidThemeColor(std::string(darkHex)));
    return dynamicOf(std::move(light), std::move(dark));
}

const NAFColors& defaultNAFColors() {
    // Held through a pointer that is never deleted, so the returned reference stays usable while
    // other statics are torn down at exit.
    static const NAFColors* const colors = new NAFColors{
        .surface = makeDynamicColor(0xF9F9FFu, 0x111318u),
        .onSurface = makeDynamicColor(0x191C20u, 0xE1E2E9u),
        .onSurfaceVariant = makeDynamicColor(0x43474Eu, 0xC3C6CFu),
        .accent = makeDynamicColor(0x3C6090u, 0xA6C8FFu),
        .onAccent = makeDynamicColor(0xFFFFFFu, 0x01315Eu),
        .accentContainer = makeDynamicColor(0xD4E3FFu, 0x224876u),
        .onAccentContainer = makeDynamicColor(0x224876u, 0xD4E3FFu),
        .outline = makeDynamicColor(0x74777Fu, 0x8D9199u),
        .inputSurface = makeDynamicColor(0xEDEDF4u, 0x1D2024u),
    };  // never destroyed
    return *colors;
}

std::expected<NAFColors, NAFMappingError> mapNAFColors(const ApiNAFColorTheme& colorTheme) {
    struct Role {
        const std::string ApiNAFColorPalette::*text;
        uikit::UIColorRef NAFColors::*color;
    };
    // In role order: the first role that fails ends the mapping, the later ones are not read.
    static constexpr Role kRoles[] = {
        {&ApiNAFColorPalette::surface, &NAFColors::surface},
        {&ApiNAFColorPalette::onSurface, &NAFColors::onSurface},
        {&ApiNAFColorPalette::onSurfaceVariant, &NAFColors::onSurfaceVariant},
        {&ApiNAFColorPalette::accent, &NAFColors::accent},
        {&ApiNAFColorPalette::onAccent, &NAFColors::onAccent},
        {&ApiNAFColorPalette::accentContainer, &NAFColors::accentContainer},
        {&ApiNAFColorPalette::onAccentContainer, &NAFColors::onAccentContainer},
        {&ApiNAFColorPalette::outline, &NAFColors::outline},
        {&ApiNAFColorPalette::inputSurface, &NAFColors::inputSurface},
    };
    NAFColors colors;
    for (const Role& role : kRoles) {
        // The same role is read from both palettes, e.g. accent pairs light.accent with
        // dark.accent.
        auto color = makeDynamicColor(colorTheme.light.*role.text, colorTheme.dark.*role.text);
        // The partly filled colors are dropped with the failure.
        if (!color) return std::unexpected(std::move(color.error()));
        colors.*role.color = std::move(*color);
    }
    return colors;
}

}  // namespace tvm
