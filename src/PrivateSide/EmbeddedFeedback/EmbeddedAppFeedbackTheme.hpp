#pragma once

#include <memory>
#include <string_view>

#include "PrivateSide/EmbeddedFeedback/EmojiButtonTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/FollowupQuestionTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/LegacyThemeRuntime.hpp"
#include "PrivateSide/EmbeddedFeedback/MultipleChoiceTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/StarButtonTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/SubmitButtonTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/ThumbButtonTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/YesNoButtonTheme.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIFont.hpp"

namespace tvm {

/// The whole embedded feedback dialog: its body, close button, question and thank-you texts, and the
/// themes of its rating buttons, follow-up question, multiple choice and submit button. Known to the object
/// runtime so that a host of the older interface can build one; its fields do not change after creation.
class EmbeddedAppFeedbackTheme final
    : public legacytheme::RuntimeTheme<
          EmbeddedAppFeedbackTheme, uikit::UIColorRef, uikit::UIColorRef, uikit::UIColorRef,
          uikit::UIColorRef, uikit::UIFontRef, uikit::UIColorRef, uikit::UIFontRef,
          std::shared_ptr<FollowupQuestionTheme>, std::shared_ptr<ThumbButtonTheme>,
          std::shared_ptr<YesNoButtonTheme>, std::shared_ptr<StarButtonTheme>,
          std::shared_ptr<EmojiButtonTheme>, std::shared_ptr<SubmitButtonTheme>,
          std::shared_ptr<MultipleChoiceTheme>> {
public:
    static constexpr std::string_view className = "TovenmarkExperience.EmbeddedAppFeedbackTheme";
    static constexpr std::string_view initializerSelector =
        "initWithDialogBackgroundColor:dialogShadowColor:closeButtonColor:initialQuestionColor:"
        "initialQuestionFont:thankYouTextColor:thankYouTextFont:followupQuestionTheme:thumbsButtonsTheme:"
        "yesNoButtonsTheme:starTheme:emojiTheme:submitButtonTheme:multipleChoiceTheme:";

    /// The arguments come in the initialiser selector's order.
    EmbeddedAppFeedbackTheme(uikit::UIColorRef dialogBackgroundColor, uikit::UIColorRef dialogShadowColor,
                             uikit::UIColorRef closeButtonColor, uikit::UIColorRef initialQuestionColor,
                             uikit::UIFontRef initialQuestionFont, uikit::UIColorRef thankYouTextColor,
                             uikit::UIFontRef thankYouTextFont,
                             std::shared_ptr<FollowupQuestionTheme> followupQuestionTheme,
                             std::shared_ptr<ThumbButtonTheme> thumbsButtonsTheme,
                             std::shared_ptr<YesNoButtonTheme> yesNoButtonsTheme,
                             std::shared_ptr<StarButtonTheme> starTheme,
                             std::shared_ptr<EmojiButtonTheme> emojiTheme,
                             std::shared_ptr<SubmitButtonTheme> submitButtonTheme,
                             std::shared_ptr<MultipleChoiceTheme> multipleChoiceTheme);

    /// The theme the dialog would use unless the host gives another.
    static std::shared_ptr<EmbeddedAppFeedbackTheme> makeDefault();

    // In stored order.
    const uikit::UIColorRef dialogBackgroundColor;
    const uikit::UIColorRef dialogShadowColor;
    const uikit::UIColorRef closeButtonColor;
    const uikit::UIColorRef initialQuestionColor;
    const uikit::UIFontRef initialQuestionFont;
    const uikit::UIColorRef thankYouTextColor;
    const uikit::UIFontRef thankYouTextFont;
    const std::shared_ptr<FollowupQuestionTheme> followupQuestionTheme;
    const std::shared_ptr<ThumbButtonTheme> thumbsButtonsTheme;
    const std::shared_ptr<YesNoButtonTheme> yesNoButtonsTheme;
    const std::shared_ptr<StarButtonTheme> starTheme;
    const std::shared_ptr<EmojiButtonTheme> emojiTheme;
    const std::shared_ptr<SubmitButtonTheme> submitButtonTheme;
    const std::shared_ptr<MultipleChoiceTheme> multipleChoiceTheme;
};

}  // namespace tvm
