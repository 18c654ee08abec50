#pragma once

#include <memory>
#include <string_view>

#include "PrivateSide/EmbeddedFeedback/LegacyThemeRuntime.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIFont.hpp"

namespace tvm {

/// One button of the mobile app prompt (pop-over). Known to the object runtime so that a host of the older
/// interface can build one. Nothing reads it; its fields may be changed.
class ButtonTheme final
    : public legacytheme::RuntimeTheme<ButtonTheme, uikit::UIColorRef, uikit::UIColorRef, uikit::UIFontRef,
                                       uikit::UIColorRef, uikit::UIColorRef> {
public:
    static constexpr std::string_view className = "TovenmarkExperience.ButtonTheme";
    static constexpr std::string_view initializerSelector =
        "initWithTextColor:linkColor:font:backgroundColor:borderColor:";

    /// The arguments come in the initialiser selector's order.
    ButtonTheme(uikit::UIColorRef textColor, uikit::UIColorRef linkColor, uikit::UIFontRef font,
                uikit::UIColorRef backgroundColor, uikit::UIColorRef borderColor);

    /// The prompt's first button: blue text on white.
    static std::shared_ptr<ButtonTheme> makeDefaultButtonOne();
    /// The prompt's second button: white text on blue.
    static std::shared_ptr<ButtonTheme> makeDefaultButtonTwo();

    // In stored order.
    uikit::UIColorRef textColor;
    uikit::UIFontRef font;
    uikit::UIColorRef backgroundColor;
    uikit::UIColorRef borderColor;
    uikit::UIColorRef linkColor;
};

}  // namespace tvm
