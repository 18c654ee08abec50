/*
 * Decodes a native form's theme from JSON in three nested steps. The theme requires "colorTheme",
 * which requires a "light" and a "dark" palette, and each palette requires all nine colour roles
 * as strings. A missing member or a non-string role fails decoding. Whether a text is a colour is
 * not checked here; colour mapping checks it later.
 */
#include "PrivateSide/Form/Model/ApiNAFTheme.hpp"

namespace tvm {

ApiNAFColorPalette fromJson(const JsonValue& value, std::type_identity<ApiNAFColorPalette>) {
    const auto object = value.object();
    return ApiNAFColorPalette{
        .surface = object.required<std::string>("surface"),
        .onSurface = object.required<std::string>("onSurface"),
        .onSurfaceVariant = object.required<std::string>("onSurfaceVariant"),
        .accent = object.required<std::string>("accent"),
        .onAccent = object.required<std::string>("onAccent"),
        .accentContainer = object.required<std::string>("accentContainer"),
        .onAccentContainer = object.required<std::string>("onAccentContainer"),
        .outline = object.required<std::string>("outline"),
        .inputSurface = object.required<std::string>("inputSurface"),
    };
}

ApiNAFColorTheme fromJson(const JsonValue& value, std::type_identity<ApiNAFColorTheme>) {
    const auto object = value.object();
    return ApiNAFColorTheme{
        .light = object.required<ApiNAFColorPalette>("light"),
        .dark = object.required<ApiNAFColorPalette>("dark"),
    };
}

ApiNAFTheme fromJson(const JsonValue& value, std::type_identity<ApiNAFTheme>) {
    return ApiNAFTheme{.colorTheme = value.object().required<ApiNAFColorTheme>("colorTheme")};
}

}  // namespace tvm
