/*
 * Builds the follow-up question theme from its colours and fonts, which are moved in and fixed
 * once built, and gives the default used when the host passes none.
 */
#include "PrivateSide/EmbeddedFeedback/FollowupQuestionTheme.hpp"

#include <utility>

namespace tvm {

using namespace legacytheme;

FollowupQuestionTheme::FollowupQuestionTheme(uikit::UIColorRef color, uikit::UIFontRef font,
                                             uikit::UIColorRef textInputColor, uikit::UIFontRef textInputFont,
                                             uikit::UIColorRef textInputBackgroundcolor)
    : color(std::move(color)),
      font(std::move(font)),
      textInputColor(std::move(textInputColor)),
      textInputFont(std::move(textInputFont)),
      textInputBackgroundcolor(std::move(textInputBackgroundcolor)) {}

std::shared_ptr<FollowupQuestionTheme> FollowupQuestionTheme::makeDefault() {
    // The question is dark text in bold at 20 points; the input is black text in light at 20
    // points on the input grey background.
    return std::make_shared<FollowupQuestionTheme>(darkText(), boldFont(20), black(), lightFont(20),
                                                   inputGrey());
}

}  // namespace tvm
