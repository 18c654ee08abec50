/*
 * Builds the complete embedded feedback dialog theme, either from fourteen caller-given parts or
 * from the default palette and each sub-theme's own default.
 */
#include "PrivateSide/EmbeddedFeedback/EmbeddedAppFeedbackTheme.hpp"

#include <utility>

namespace tvm {

using namespace legacytheme;

// Each argument is moved into the const member of the same name. The members are declared in this
// same order, so the initialiser list runs in declaration order. Null parts are stored as given.
EmbeddedAppFeedbackTheme::EmbeddedAppFeedbackTheme(
    uikit::UIColorRef dialogBackgroundColor, uikit::UIColorRef dialogShadowColor,
    uikit::UIColorRef closeButtonColor, uikit::UIColorRef initialQuestionColor,
    uikit::UIFontRef initialQuestionFont, uikit::UIColorRef thankYouTextColor,
    uikit::UIFontRef thankYouTextFont, std::shared_ptr<FollowupQuestionTheme> followupQuestionTheme,
    std::shared_ptr<ThumbButtonTheme> thumbsButtonsTheme, std::shared_ptr<YesNoButtonTheme> yesNoButtonsTheme,
    std::shared_ptr<StarButtonTheme> starTheme, std::shared_ptr<EmojiButtonTheme> emojiTheme,
    std::shared_ptr<SubmitButtonTheme> submitButtonTheme,
    std::shared_ptr<MultipleChoiceTheme> multipleChoiceTheme)
    : dialogBackgroundColor(std::move(dialogBackgroundColor)),
      dialogShadowColor(std::move(dialogShadowColor)),
      closeButtonColor(std::move(closeButtonColor)),
      initialQuestionColor(std::move(initialQuestionColor)),
      initialQuestionFont(std::move(initialQuestionFont)),
      thankYouTextColor(std::move(thankYouTextColor)),
      thankYouTextFont(std::move(thankYouTextFont)),
      followupQuestionTheme(std::move(followupQuestionTheme)),
      thumbsButtonsTheme(std::move(thumbsButtonsTheme)),
      yesNoButtonsTheme(std::move(yesNoButtonsTheme)),
      starTheme(std::move(starTheme)),
      emojiTheme(std::move(emojiTheme)),
      submitButtonTheme(std::move(submitButtonTheme)),
      multipleChoiceTheme(std::move(multipleChoiceTheme)) {}

// The defaults are a white body, a black shadow and a grey close button. The question and
// thank-you texts both use dark text in a bold 20-point font. Every nested theme comes from its
// own `makeDefault`, so changing one of those changes this default too.
std::shared_ptr<EmbeddedAppFeedbackTheme> EmbeddedAppFeedbackTheme::makeDefault() {
    return std::make_shared<EmbeddedAppFeedbackTheme>(
        white(), black(), grey(), darkText(), boldFont(20), darkText(), boldFont(20),
        FollowupQuestionTheme::makeDefault(), ThumbButtonTheme::makeDefault(),
        YesNoButtonTheme::makeDefault(), StarButtonTheme::makeDefault(), EmojiButtonTheme::makeDefault(),
        SubmitButtonTheme::makeDefault(), MultipleChoiceTheme::makeDefault());
}

}  // namespace tvm
