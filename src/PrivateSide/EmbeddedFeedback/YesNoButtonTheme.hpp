#pragma once

#include <memory>
#include <string_view>

#include "PrivateSide/EmbeddedFeedback/LegacyThemeRuntime.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIFont.hpp"

namespace tvm {

/// The yes and no rating buttons. Known to the object runtime so
/// that a host of the older interface can build one; its fields do not change after creation.
class YesNoButtonTheme final
    : public legacytheme::RuntimeTheme<YesNoButtonTheme, uikit::UIColorRef, uikit::UIFontRef,
                                       uikit::UIColorRef, uikit::UIColorRef, uikit::UIColorRef,
                                       uikit::UIFontRef, uikit::UIColorRef, uikit::UIColorRef,
                                       uikit::UIColorRef, uikit::UIColorRef> {
public:
    static constexpr std::string_view className = "TovenmarkExperience.YesNoButtonTheme";
    static constexpr std::string_view initializerSelector =
        "initWithYesButtonTitleColor:yesButtonFont:yesButtonBackgroundColor:yesButtonBorderColor:"
        "noButtonTitleColor:noButtonFont:noButtonBackgroundColor:noButtonBorderColor:pressedButtonColor:"
        "pressedButtonBackground:";

    /// The arguments come in the initialiser selector's order.
    YesNoButtonTheme(uikit::UIColorRef yesButtonTitleColor, uikit::UIFontRef yesButtonFont,
                     uikit::UIColorRef yesButtonBackgroundColor, uikit::UIColorRef yesButtonBorderColor,
                     uikit::UIColorRef noButtonTitleColor, uikit::UIFontRef noButtonFont,
                     uikit::UIColorRef noButtonBackgroundColor, uikit::UIColorRef noButtonBorderColor,
                     uikit::UIColorRef pressedButtonColor, uikit::UIColorRef pressedButtonBackground);

    /// The theme the dialog would use unless the host gives another.
    static std::shared_ptr<YesNoButtonTheme> makeDefault();

    // In stored order.
    const uikit::UIColorRef yesButtonTitleColor;
    const uikit::UIFontRef yesButtonFont;
    const uikit::UIColorRef yesButtonBackgroundColor;
    const uikit::UIColorRef yesButtonBorderColor;
    const uikit::UIColorRef noButtonTitleColor;
    const uikit::UIFontRef noButtonFont;
    const uikit::UIColorRef noButtonBackgroundColor;
    const uikit::UIColorRef noButtonBorderColor;
    const uikit::UIColorRef pressedButtonColor;
    const uikit::UIColorRef pressedButtonBackground;
};

}  // namespace tvm
