#pragma once

#include <memory>
#include <string_view>

#include "PrivateSide/EmbeddedFeedback/LegacyThemeRuntime.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIFont.hpp"

namespace tvm {

/// The submit button and the separator above it. Known to the object runtime so
/// that a host of the older interface can build one; its fields do not change after creation.
class SubmitButtonTheme final
    : public legacytheme::RuntimeTheme<SubmitButtonTheme, uikit::UIColorRef, uikit::UIFontRef,
                                       uikit::UIColorRef, uikit::UIColorRef> {
public:
    static constexpr std::string_view className = "TovenmarkExperience.SubmitButtonTheme";
    static constexpr std::string_view initializerSelector =
        "initWithTextColor:font:fillColor:separatorColor:";

    /// The arguments come in the initialiser selector's order.
    SubmitButtonTheme(uikit::UIColorRef textColor, uikit::UIFontRef font, uikit::UIColorRef fillColor,
                      uikit::UIColorRef separatorColor);

    /// The theme the dialog would use unless the host gives another.
    static std::shared_ptr<SubmitButtonTheme> makeDefault();

    // In stored order.
    const uikit::UIColorRef textColor;
    const uikit::UIFontRef font;
    const uikit::UIColorRef fillColor;
    const uikit::UIColorRef separatorColor;
};

}  // namespace tvm
