#pragma once

#include <memory>
#include <string_view>

#include "PrivateSide/EmbeddedFeedback/LegacyThemeRuntime.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIFont.hpp"

namespace tvm {

/// The radio buttons of a multiple-choice question. Known to the object runtime so
/// that a host of the older interface can build one; its fields do not change after creation.
class RadioButtonTheme final
    : public legacytheme::RuntimeTheme<RadioButtonTheme, uikit::UIColorRef, uikit::UIFontRef,
                                       uikit::UIColorRef, uikit::UIColorRef, uikit::UIColorRef,
                                       uikit::UIColorRef, uikit::UIColorRef, uikit::UIColorRef> {
public:
    static constexpr std::string_view className = "TovenmarkExperience.RadioButtonTheme";
    static constexpr std::string_view initializerSelector =
        "initWithTextColor:font:borderColor:selectedBorderColor:backgroundColor:selectedBackgroundColor:"
        "fillColor:selectedFillColor:";

    /// The arguments come in the initialiser selector's order.
    RadioButtonTheme(uikit::UIColorRef textColor, uikit::UIFontRef font, uikit::UIColorRef borderColor,
                     uikit::UIColorRef selectedBorderColor, uikit::UIColorRef backgroundColor,
                     uikit::UIColorRef selectedBackgroundColor, uikit::UIColorRef fillColor,
                     uikit::UIColorRef selectedFillColor);

    /// The theme the dialog would use unless the host gives another.
    static std::shared_ptr<RadioButtonTheme> makeDefault();

    // In stored order.
    const uikit::UIColorRef textColor;
    const uikit::UIFontRef font;
    const uikit::UIColorRef backgroundColor;
    const uikit::UIColorRef selectedBorderColor;
    const uikit::UIColorRef borderColor;
    const uikit::UIColorRef selectedBackgroundColor;
    const uikit::UIColorRef selectedFillColor;
    const uikit::UIColorRef fillColor;
};

}  // namespace tvm
