/*
 * Builds the fixed submit-button theme: the constructor moves its four references into const
 * fields in the initialiser selector's order, and makeDefault fills them from the shared palette.
 */
#include "PrivateSide/EmbeddedFeedback/SubmitButtonTheme.hpp"

#include <utility>

namespace tvm {

using namespace legacytheme;

SubmitButtonTheme::SubmitButtonTheme(uikit::UIColorRef textColor, uikit::UIFontRef font,
                                     uikit::UIColorRef fillColor, uikit::UIColorRef separatorColor)
    : textColor(std::move(textColor)),
      font(std::move(font)),
      fillColor(std::move(fillColor)),
      separatorColor(std::move(separatorColor)) {}

std::shared_ptr<SubmitButtonTheme> SubmitButtonTheme::makeDefault() {
    // White text, regularFont(17), blue fill and a white separator.
    return std::make_shared<SubmitButtonTheme>(white(), regularFont(17), blue(), white());
}

}  // namespace tvm
