/*
 * Builds the yes and no buttons' theme, either from ten values given in the initialiser selector's
 * order or from the default set. Each value is moved once into its const field, so the theme
 * cannot change after construction.
 */
#include "PrivateSide/EmbeddedFeedback/YesNoButtonTheme.hpp"

#include <utility>

namespace tvm {

using namespace legacytheme;

// The initialisers follow the fields' declared order, which is also the order in which they run.
YesNoButtonTheme::YesNoButtonTheme(uikit::UIColorRef yesButtonTitleColor, uikit::UIFontRef yesButtonFont,
                                   uikit::UIColorRef yesButtonBackgroundColor,
                                   uikit::UIColorRef yesButtonBorderColor,
                                   uikit::UIColorRef noButtonTitleColor, uikit::UIFontRef noButtonFont,
                                   uikit::UIColorRef noButtonBackgroundColor,
                                   uikit::UIColorRef noButtonBorderColor,
                                   uikit::UIColorRef pressedButtonColor,
                                   uikit::UIColorRef pressedButtonBackground)
    : yesButtonTitleColor(std::move(yesButtonTitleColor)),
      yesButtonFont(std::move(yesButtonFont)),
      yesButtonBackgroundColor(std::move(yesButtonBackgroundColor)),
      yesButtonBorderColor(std::move(yesButtonBorderColor)),
      noButtonTitleColor(std::move(noButtonTitleColor)),
      noButtonFont(std::move(noButtonFont)),
      noButtonBackgroundColor(std::move(noButtonBackgroundColor)),
      noButtonBorderColor(std::move(noButtonBorderColor)),
      pressedButtonColor(std::move(pressedButtonColor)),
      pressedButtonBackground(std::move(pressedButtonBackground)) {}

std::shared_ptr<YesNoButtonTheme> YesNoButtonTheme::makeDefault() {
    // Both buttons get the same look: blue titles, `boldFont(16)`, white backgrounds and blue
    // borders. The pressed colours are paleGrey, then grey.
    return std::make_shared<YesNoButtonTheme>(blue(), boldFont(16), white(), blue(), blue(), boldFont(16),
                                              white(), blue(), paleGrey(), grey());
}

}  // namespace tvm
