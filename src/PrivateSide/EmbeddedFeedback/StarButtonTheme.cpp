/*
 * Holds the star buttons' four colours and their default set.
 */
#include "PrivateSide/EmbeddedFeedback/StarButtonTheme.hpp"

#include <utility>

namespace tvm {

using namespace legacytheme;

// The parameters follow the selector's order, but the fields store the pressed background before
// the pressed tint.
StarButtonTheme::StarButtonTheme(uikit::UIColorRef backgroundColor, uikit::UIColorRef tintColor,
                                 uikit::UIColorRef pressedTintColor, uikit::UIColorRef pressedBackgroundColor)
    : backgroundColor(std::move(backgroundColor)),
      tintColor(std::move(tintColor)),
      pressedBackgroundColor(std::move(pressedBackgroundColor)),
      pressedTintColor(std::move(pressedTintColor)) {}

std::shared_ptr<StarButtonTheme> StarButtonTheme::makeDefault() {
    // White background, grey tint, pale grey pressed tint and grey pressed background.
    return std::make_shared<StarButtonTheme>(white(), grey(), paleGrey(), grey());
}

}  // namespace tvm
