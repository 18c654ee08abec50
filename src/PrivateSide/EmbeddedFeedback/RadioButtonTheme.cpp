/*
 * Builds the radio-button theme: the constructor moves each colour and the font into its const
 * member, and makeDefault supplies the palette defaults.
 */
#include "PrivateSide/EmbeddedFeedback/RadioButtonTheme.hpp"

#include <utility>

namespace tvm {

using namespace legacytheme;

// Parameters follow the initialiser selector while members follow stored order; each member is
// tied to its own parameter by name.
RadioButtonTheme::RadioButtonTheme(uikit::UIColorRef textColor, uikit::UIFontRef font,
                                   uikit::UIColorRef borderColor, uikit::UIColorRef selectedBorderColor,
                                   uikit::UIColorRef backgroundColor,
                                   uikit::UIColorRef selectedBackgroundColor, uikit::UIColorRef fillColor,
                                   uikit::UIColorRef selectedFillColor)
    : textColor(std::move(textColor)),
      font(std::move(font)),
      backgroundColor(std::move(backgroundColor)),
      selectedBorderColor(std::move(selectedBorderColor)),
      borderColor(std::move(borderColor)),
      selectedBackgroundColor(std::move(selectedBackgroundColor)),
      selectedFillColor(std::move(selectedFillColor)),
      fillColor(std::move(fillColor)) {}

std::shared_ptr<RadioButtonTheme> RadioButtonTheme::makeDefault() {
    // Text black at bold 16, background white, and blue for border, selected border, selected
    // background, fill and selected fill.
    return std::make_shared<RadioButtonTheme>(black(), boldFont(16), blue(), blue(), white(), blue(), blue(),
                                              blue());
}

}  // namespace tvm
