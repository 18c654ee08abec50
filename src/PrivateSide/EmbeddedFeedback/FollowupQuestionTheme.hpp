#pragma once

#include <memory>
#include <string_view>

#include "PrivateSide/EmbeddedFeedback/LegacyThemeRuntime.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIFont.hpp"

namespace tvm {

/// The follow-up question and its open-text input. Known to the object runtime so
/// that a host of the older interface can build one; its fields do not change after creation.
class FollowupQuestionTheme final
    : public legacytheme::RuntimeTheme<FollowupQuestionTheme, uikit::UIColorRef, uikit::UIFontRef,
                                       uikit::UIColorRef, uikit::UIFontRef, uikit::UIColorRef> {
public:
    static constexpr std::string_view className = "TovenmarkExperience.FollowupQuestionTheme";
    static constexpr std::string_view initializerSelector =
        "initWithColor:font:textInputColor:textInputFont:textInputBackgroundcolor:";

    /// The arguments come in the initialiser selector's order.
    FollowupQuestionTheme(uikit::UIColorRef color, uikit::UIFontRef font, uikit::UIColorRef textInputColor,
                          uikit::UIFontRef textInputFont, uikit::UIColorRef textInputBackgroundcolor);

    /// The theme the dialog would use unless the host gives another.
    static std::shared_ptr<FollowupQuestionTheme> makeDefault();

    // In stored order.
    const uikit::UIColorRef color;
    const uikit::UIFontRef font;
    const uikit::UIColorRef textInputColor;
    const uikit::UIFontRef textInputFont;
    const uikit::UIColorRef textInputBackgroundcolor;
};

}  // namespace tvm
