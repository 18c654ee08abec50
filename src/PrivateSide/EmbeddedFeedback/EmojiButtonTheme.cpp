/*
 * Builds the emoji button theme, whose three colours are moved in and stay fixed, and gives the
 * default that the dialog falls back on.
 */
#include "PrivateSide/EmbeddedFeedback/EmojiButtonTheme.hpp"

#include <utility>

namespace tvm {

using namespace legacytheme;

EmojiButtonTheme::EmojiButtonTheme(uikit::UIColorRef backgroundColor, uikit::UIColorRef borderColor,
                                   uikit::UIColorRef tintColor)
    : backgroundColor(std::move(backgroundColor)),
      borderColor(std::move(borderColor)),
      tintColor(std::move(tintColor)) {}

std::shared_ptr<EmojiButtonTheme> EmojiButtonTheme::makeDefault() {
    // The palette's yellow background, with the border and the tint sharing the same grey.
    return std::make_shared<EmojiButtonTheme>(systemYellow(), grey(), grey());
}

}  // namespace tvm
