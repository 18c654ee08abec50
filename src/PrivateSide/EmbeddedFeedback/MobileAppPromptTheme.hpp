#pragma once

#include <memory>
#include <string_view>

#include "PrivateSide/EmbeddedFeedback/ButtonTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/LegacyThemeRuntime.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIFont.hpp"

namespace tvm {

/// The mobile app prompt (pop-over): its background, texts, close button and two buttons. Known to the
/// object runtime so that a host of the older interface can build one. Nothing reads it; its fields may
/// be changed.
class MobileAppPromptTheme final
    : public legacytheme::RuntimeTheme<
          MobileAppPromptTheme, uikit::UIColorRef, uikit::UIColorRef, uikit::UIFontRef, uikit::UIColorRef,
          uikit::UIFontRef, uikit::UIColorRef, std::shared_ptr<ButtonTheme>, std::shared_ptr<ButtonTheme>> {
public:
    static constexpr std::string_view className = "TovenmarkExperience.MobileAppPromptTheme";
    static constexpr std::string_view initializerSelector =
        "initWithBackgroundColor:headlineTextColor:headlineFont:descriptionTextColor:descriptionFont:"
        "closeButtonColor:buttonOneTheme:buttonTwoTheme:";

    /// The arguments come in the initialiser selector's order.
    MobileAppPromptTheme(uikit::UIColorRef backgroundColor, uikit::UIColorRef headlineTextColor,
                         uikit::UIFontRef headlineFont, uikit::UIColorRef descriptionTextColor,
                         uikit::UIFontRef descriptionFont, uikit::UIColorRef closeButtonColor,
                         std::shared_ptr<ButtonTheme> buttonOneTheme,
                         std::shared_ptr<ButtonTheme> buttonTwoTheme);

    static std::shared_ptr<MobileAppPromptTheme> makeDefault();

    // In stored order.
    uikit::UIColorRef backgroundColor;
    uikit::UIColorRef headlineTextColor;
    uikit::UIColorRef descriptionTextColor;
    uikit::UIColorRef closeButtonColor;
    std::shared_ptr<ButtonTheme> buttonOneTheme;
    std::shared_ptr<ButtonTheme> buttonTwoTheme;
    uikit::UIFontRef headlineFont;
    uikit::UIFontRef descriptionFont;
};

}  // namespace tvm
