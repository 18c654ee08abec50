#pragma once

#include <memory>
#include <string_view>

#include "PrivateSide/EmbeddedFeedback/LegacyThemeRuntime.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIFont.hpp"

namespace tvm {

/// The thumb-up and thumb-down rating buttons. Known to the object runtime so
/// that a host of the older interface can build one; its fields do not change after creation.
class ThumbButtonTheme final
    : public legacytheme::RuntimeTheme<ThumbButtonTheme, uikit::UIColorRef, uikit::UIColorRef,
                                       uikit::UIColorRef, uikit::UIColorRef, uikit::UIColorRef,
                                       uikit::UIColorRef> {
public:
    static constexpr std::string_view className = "TovenmarkExperience.ThumbButtonTheme";
    static constexpr std::string_view initializerSelector =
        "initWithThumbUpColor:thumbUpBackground:thumbDownColor:thumbDownBackground:pressedThumbColor:"
        "pressedThumbBackground:";

    /// The arguments come in the initialiser selector's order.
    ThumbButtonTheme(uikit::UIColorRef thumbUpColor, uikit::UIColorRef thumbUpBackground,
                     uikit::UIColorRef thumbDownColor, uikit::UIColorRef thumbDownBackground,
                     uikit::UIColorRef pressedThumbColor, uikit::UIColorRef pressedThumbBackground);

    /// The theme the dialog would use unless the host gives another.
    static std::shared_ptr<ThumbButtonTheme> makeDefault();

    // In stored order.
    const uikit::UIColorRef thumbUpColor;
    const uikit::UIColorRef thumbUpBackground;
    const uikit::UIColorRef thumbDownColor;
    const uikit::UIColorRef thumbDownBackground;
    const uikit::UIColorRef pressedThumbColor;
    const uikit::UIColorRef pressedThumbBackground;
};

}  // namespace tvm
