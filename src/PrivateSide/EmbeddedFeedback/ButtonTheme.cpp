/*
 * Builds button themes, including the prompt's two default buttons.
 */
#include "PrivateSide/EmbeddedFeedback/ButtonTheme.hpp"

#include <utility>

namespace tvm {

using namespace legacytheme;

// Members initialise in declaration order, not parameter order, so linkColor, the second argument,
// is set last.
ButtonTheme::ButtonTheme(uikit::UIColorRef textColor, uikit::UIColorRef linkColor, uikit::UIFontRef font,
                         uikit::UIColorRef backgroundColor, uikit::UIColorRef borderColor)
    : textColor(std::move(textColor)),
      font(std::move(font)),
      backgroundColor(std::move(backgroundColor)),
      borderColor(std::move(borderColor)),
      linkColor(std::move(linkColor)) {}

std::shared_ptr<ButtonTheme> ButtonTheme::makeDefaultButtonOne() {
    // The arguments are positional: text, link, font, background, border, matching the
    // constructor.
    return std::make_shared<ButtonTheme>(blue(), blue(), boldFont(17), white(), blue());
}

std::shared_ptr<ButtonTheme> ButtonTheme::makeDefaultButtonTwo() {
    return std::make_shared<ButtonTheme>(white(), blue(), boldFont(17), blue(), blue());
}

}  // namespace tvm
