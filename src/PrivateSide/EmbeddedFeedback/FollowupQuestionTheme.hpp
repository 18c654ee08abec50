#pragma once

#include <memory>
#include <string_view>

#include "platform/objc/Object.hpp"
#include "platform/swiftui/State.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIFont.hpp"

namespace tvm {

/// The follow-up question and its open-text input. Known to the object runtime so
/// that a host of the older interface can build one; its fields do not change after creation.
class FollowupQuestionTheme final : public objc::Object, public swiftui::ObservableObject {
public:
    static constexpr std::string_view className = "TovenmarkExperience.FollowupQuestionTheme";
    static constexpr std::string_view initializerSelector =
        "initWithColor:font:textInputColor:textInputFont:textInputBackgroundcolor:";

    /// The runtime class, registered on first use with the initialiser above.
    static const objc::Class& classObject();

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
