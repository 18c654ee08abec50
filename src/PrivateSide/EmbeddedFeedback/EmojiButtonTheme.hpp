#pragma once

#include <memory>
#include <string_view>

#include "PrivateSide/EmbeddedFeedback/LegacyThemeRuntime.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIFont.hpp"

namespace tvm {

/// The emoji rating buttons. Known to the object runtime so
/// that a host of the older interface can build one; its fields do not change after creation.
class EmojiButtonTheme final : public legacytheme::RuntimeTheme<EmojiButtonTheme, uikit::UIColorRef,
                                                                uikit::UIColorRef, uikit::UIColorRef> {
public:
    static constexpr std::string_view className = "TovenmarkExperience.EmojiButtonTheme";
    static constexpr std::string_view initializerSelector = "initWithBackgroundColor:borderColor:tintColor:";

    /// The arguments come in the initialiser selector's order.
    EmojiButtonTheme(uikit::UIColorRef backgroundColor, uikit::UIColorRef borderColor,
                     uikit::UIColorRef tintColor);

    /// The theme the dialog would use unless the host gives another.
    static std::shared_ptr<EmojiButtonTheme> makeDefault();

    // In stored order.
    const uikit::UIColorRef backgroundColor;
    const uikit::UIColorRef borderColor;
    const uikit::UIColorRef tintColor;
};

}  // namespace tvm
