/*
 * Builds the fixed thumb-button theme. The constructor moves six colour references into const
 * fields in the initialiser selector's order: thumb up, then thumb down, then pressed, each as the
 * thumb colour followed by its background. makeDefault fills all six from the shared palette.
 */
#include "PrivateSide/EmbeddedFeedback/ThumbButtonTheme.hpp"

#include <utility>

namespace tvm {

using namespace legacytheme;

ThumbButtonTheme::ThumbButtonTheme(uikit::UIColorRef thumbUpColor, uikit::UIColorRef thumbUpBackground,
                                   uikit::UIColorRef thumbDownColor, uikit::UIColorRef thumbDownBackground,
                                   uikit::UIColorRef pressedThumbColor,
                                   uikit::UIColorRef pressedThumbBackground)
    : thumbUpColor(std::move(thumbUpColor)),
      thumbUpBackground(std::move(thumbUpBackground)),
      thumbDownColor(std::move(thumbDownColor)),
      thumbDownBackground(std::move(thumbDownBackground)),
      pressedThumbColor(std::move(pressedThumbColor)),
      pressedThumbBackground(std::move(pressedThumbBackground)) {}

std::shared_ptr<ThumbButtonTheme> ThumbButtonTheme::makeDefault() {
    // Both thumbs are blue on white, and the pressed thumb is paleGrey on grey.
    return std::make_shared<ThumbButtonTheme>(blue(), white(), blue(), white(), paleGrey(), grey());
}

}  // namespace tvm
