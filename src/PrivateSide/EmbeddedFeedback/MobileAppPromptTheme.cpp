/*
 * Builds the mobile app prompt theme: the constructor moves each argument into its member, and
 * makeDefault fills every slot from the legacy palette and the default button themes.
 */
#include "PrivateSide/EmbeddedFeedback/MobileAppPromptTheme.hpp"

#include <utility>

namespace tvm {

using namespace legacytheme;

// Members are initialised in declaration order, not in this list's order, but each one moves only
// from its own parameter, so the order changes nothing.
MobileAppPromptTheme::MobileAppPromptTheme(uikit::UIColorRef backgroundColor,
                                           uikit::UIColorRef headlineTextColor, uikit::UIFontRef headlineFont,
                                           uikit::UIColorRef descriptionTextColor,
                                           uikit::UIFontRef descriptionFont,
                                           uikit::UIColorRef closeButtonColor,
                                           std::shared_ptr<ButtonTheme> buttonOneTheme,
                                           std::shared_ptr<ButtonTheme> buttonTwoTheme)
    : backgroundColor(std::move(backgroundColor)),
      headlineTextColor(std::move(headlineTextColor)),
      descriptionTextColor(std::move(descriptionTextColor)),
      closeButtonColor(std::move(closeButtonColor)),
      buttonOneTheme(std::move(buttonOneTheme)),
      buttonTwoTheme(std::move(buttonTwoTheme)),
      headlineFont(std::move(headlineFont)),
      descriptionFont(std::move(descriptionFont)) {}

std::shared_ptr<MobileAppPromptTheme> MobileAppPromptTheme::makeDefault() {
    // Background white, headline in dark text at bold 15, description in dark text at regular 13,
    // close button grey, then the default first and second button themes.
    return std::make_shared<MobileAppPromptTheme>(
        white(), darkText(), boldFont(15), darkText(), regularFont(13), grey(),
        ButtonTheme::makeDefaultButtonOne(), ButtonTheme::makeDefaultButtonTwo());
}

}  // namespace tvm
