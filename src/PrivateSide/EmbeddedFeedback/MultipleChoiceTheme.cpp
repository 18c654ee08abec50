/*
 * Builds the multiple-choice theme: the constructor moves each argument into its const member, and
 * makeDefault fills it from the legacy palette and the default radio-button theme.
 */
#include "PrivateSide/EmbeddedFeedback/MultipleChoiceTheme.hpp"

#include <utility>

namespace tvm {

using namespace legacytheme;

// Parameters follow the initialiser selector while members follow stored order, so each member
// names its own parameter explicitly.
MultipleChoiceTheme::MultipleChoiceTheme(uikit::UIColorRef questionTextColor,
                                         uikit::UIFontRef questionTextFont,
                                         uikit::UIColorRef otherAnswerTextColor,
                                         uikit::UIFontRef otherAnswerTextFont,
                                         uikit::UIColorRef otherAnswerBackgroundColor,
                                         std::shared_ptr<RadioButtonTheme> radioButtonsTheme)
    : otherAnswerTextColor(std::move(otherAnswerTextColor)),
      otherAnswerTextFont(std::move(otherAnswerTextFont)),
      otherAnswerBackgroundColor(std::move(otherAnswerBackgroundColor)),
      questionTextColor(std::move(questionTextColor)),
      questionTextFont(std::move(questionTextFont)),
      radioButtonsTheme(std::move(radioButtonsTheme)) {}

std::shared_ptr<MultipleChoiceTheme> MultipleChoiceTheme::makeDefault() {
    // Question text black at bold 20, "other" answer text black at light 20 on input grey, and the
    // default radio buttons.
    return std::make_shared<MultipleChoiceTheme>(black(), boldFont(20), black(), lightFont(20), inputGrey(),
                                                 RadioButtonTheme::makeDefault());
}

}  // namespace tvm
