/*
 * Makes the theme a form is drawn with: `mapNAFTheme` converts the sent colour texts through
 * `mapNAFColors`, and on failure logs and returns a copy of the shared default theme.
 */
#include "PrivateSide/Form/Model/NAFTheme.hpp"

namespace tvm {

const NAFTheme& defaultNAFTheme() {
    // The theme is allocated once and never deleted, so the reference stays valid even during
    // static destruction.
    static const NAFTheme* const theme = new NAFTheme{.colors = defaultNAFColors()};  // never destroyed
    return *theme;
}

NAFTheme mapNAFTheme(const ApiNAFTheme& theme, TovenmarkLogProtocol& logger) {
    auto colors = mapNAFColors(theme.colorTheme);
    if (colors) return NAFTheme{.colors = std::move(*colors)};
    logger.logError(LogTag::voc, "Failed to map NAF theme. Falling back to the default theme.",
                    {{"error", colors.error().description()}}, true);
    return defaultNAFTheme();
}

}  // namespace tvm
