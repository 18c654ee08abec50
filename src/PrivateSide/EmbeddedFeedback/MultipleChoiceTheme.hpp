#pragma once

#include <memory>
#include <string_view>

#include "PrivateSide/EmbeddedFeedback/LegacyThemeRuntime.hpp"
#include "PrivateSide/EmbeddedFeedback/RadioButtonTheme.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIFont.hpp"

namespace tvm {

/// A multiple-choice question: its text, its "other" answer's text box and its radio buttons. Known to the
/// object runtime so that a host of the older interface can build one; its fields do not change after
/// creation.
class MultipleChoiceTheme final
    : public legacytheme::RuntimeTheme<MultipleChoiceTheme, uikit::UIColorRef, uikit::UIFontRef,
                                       uikit::UIColorRef, uikit::UIFontRef, uikit::UIColorRef,
                                       std::shared_ptr<RadioButtonTheme>> {
public:
    static constexpr std::string_view className = "TovenmarkExperience.MultipleChoiceTheme";
    static constexpr std::string_view initializerSelector =
        "initWithQuestionTextColor:questionTextFont:otherAnswerTextColor:otherAnswerTextFont:"
        "otherAnswerBackgroundColor:radioButtonsTheme:";

    /// The arguments come in the initialiser selector's order.
    MultipleChoiceTheme(uikit::UIColorRef questionTextColor, uikit::UIFontRef questionTextFont,
                        uikit::UIColorRef otherAnswerTextColor, uikit::UIFontRef otherAnswerTextFont,
                        uikit::UIColorRef otherAnswerBackgroundColor,
                        std::shared_ptr<RadioButtonTheme> radioButtonsTheme);

    /// The theme the dialog would use unless the host gives another.
    static std::shared_ptr<MultipleChoiceTheme> makeDefault();

    // In stored order.
    const uikit::UIColorRef otherAnswerTextColor;
    const uikit::UIFontRef otherAnswerTextFont;
    const uikit::UIColorRef otherAnswerBackgroundColor;
    const uikit::UIColorRef questionTextColor;
    const uikit::UIFontRef questionTextFont;
    const std::shared_ptr<RadioButtonTheme> radioButtonsTheme;
};

}  // namespace tvm
