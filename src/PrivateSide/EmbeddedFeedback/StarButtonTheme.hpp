#pragma once

#include <memory>
#include <string_view>

#include "PrivateSide/EmbeddedFeedback/LegacyThemeRuntime.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIFont.hpp"

namespace tvm {

/// The star rating buttons. Known to the object runtime so
/// that a host of the older interface can build one; its fields do not change after creation.
class StarButtonTheme final
    : public legacytheme::RuntimeTheme<StarButtonTheme, uikit::UIColorRef, uikit::UIColorRef,
                                       uikit::UIColorRef, uikit::UIColorRef> {
public:
    static constexpr std::string_view className = "TovenmarkExperience.StarButtonTheme";
    static constexpr std::string_view initializerSelector =
        "initWithBackgroundColor:tintColor:pressedTintColor:pressedBackgroundColor:";

    /// The arguments come in the initialiser selector's order.
    StarButtonTheme(uikit::UIColorRef backgroundColor, uikit::UIColorRef tintColor,
                    uikit::UIColorRef pressedTintColor, uikit::UIColorRef pressedBackgroundColor);

    /// The theme the dialog would use unless the host gives another.
    static std::shared_ptr<StarButtonTheme> makeDefault();

    // In stored order.
    const uikit::UIColorRef backgroundColor;
    const uikit::UIColorRef tintColor;
    const uikit::UIColorRef pressedBackgroundColor;
    const uikit::UIColorRef pressedTintColor;
};

}  // namespace tvm
