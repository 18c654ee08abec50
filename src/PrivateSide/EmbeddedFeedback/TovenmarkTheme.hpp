#pragma once

#include <memory>
#include <string_view>

#include "PrivateSide/EmbeddedFeedback/EmbeddedAppFeedbackTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/LegacyThemeRuntime.hpp"
#include "PrivateSide/EmbeddedFeedback/MobileAppPromptTheme.hpp"

namespace tvm {

/// The creative theme of the older interface: the mobile app prompt's and the embedded feedback dialog's.
/// Both may be replaced, through the runtime's getter and setter selectors too. Used on the main thread.
class TovenmarkTheme final
    : public legacytheme::RuntimeTheme<TovenmarkTheme, std::shared_ptr<MobileAppPromptTheme>,
                                       std::shared_ptr<EmbeddedAppFeedbackTheme>> {
public:
    static constexpr std::string_view className = "TovenmarkExperience.TovenmarkTheme";
    static constexpr std::string_view initializerSelector =
        "initWithMobileAppPromptTheme:embeddedAppFeedbackTheme:";
    static constexpr std::string_view mobileAppPromptThemeSelector = "mobileAppPromptTheme";
    static constexpr std::string_view setMobileAppPromptThemeSelector = "setMobileAppPromptTheme:";
    static constexpr std::string_view embeddedAppFeedbackThemeSelector = "embeddedAppFeedbackTheme";
    static constexpr std::string_view setEmbeddedAppFeedbackThemeSelector = "setEmbeddedAppFeedbackTheme:";

    TovenmarkTheme(std::shared_ptr<MobileAppPromptTheme> mobileAppPromptTheme,
                   std::shared_ptr<EmbeddedAppFeedbackTheme> embeddedAppFeedbackTheme);

    /// The default prompt theme and the default dialog theme.
    static std::shared_ptr<TovenmarkTheme> makeDefault();

    const std::shared_ptr<MobileAppPromptTheme>& mobileAppPromptTheme() const {
        return mobileAppPromptTheme_;
    }
    void setMobileAppPromptTheme(std::shared_ptr<MobileAppPromptTheme> theme);
    const std::shared_ptr<EmbeddedAppFeedbackTheme>& embeddedAppFeedbackTheme() const {
        return embeddedAppFeedbackTheme_;
    }
    void setEmbeddedAppFeedbackTheme(std::shared_ptr<EmbeddedAppFeedbackTheme> theme);

private:
    friend RuntimeTheme;
    /// The four accessors, beside the initialiser. A setter sent something other than a theme of the right
    /// class changes nothing.
    static void addRuntimeMethods(objc::Class& cls);

    std::shared_ptr<MobileAppPromptTheme> mobileAppPromptTheme_;
    std::shared_ptr<EmbeddedAppFeedbackTheme> embeddedAppFeedbackTheme_;
};

}  // namespace tvm
