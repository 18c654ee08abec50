#pragma once

#include <memory>
#include <string_view>

#include "PrivateSide/EmbeddedFeedback/LegacyThemeRuntime.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIImage.hpp"

namespace tvm {

/// The top bar of the legacy survey web view. Built by the legacy facade only (the runtime offers no
/// initialiser for it); the framework may change its fields. Used on the main thread.
class TovenmarkWebviewTheme final : public legacytheme::RuntimeTheme<TovenmarkWebviewTheme> {
public:
    static constexpr std::string_view className = "TovenmarkExperience.TovenmarkWebviewTheme";
    /// The image the default theme shows on the close button.
    static constexpr std::string_view closeImageName = "Close";

    TovenmarkWebviewTheme(uikit::UIImageRef closeButtonImage, uikit::UIColorRef topBarBackgroundColor);

    /// The image named "Close" in `frameworkBundle` (none when the bundle has no such image, or there is
    /// no bundle) on a white bar.
    static std::shared_ptr<TovenmarkWebviewTheme> makeDefault(
        const std::shared_ptr<const foundation::Bundle>& frameworkBundle =
            foundation::Bundle::withIdentifier(foundation::Bundle::frameworkIdentifier));

    uikit::UIImageRef closeButtonImage;  // may be null
    uikit::UIColorRef topBarBackgroundColor;
};

}  // namespace tvm
