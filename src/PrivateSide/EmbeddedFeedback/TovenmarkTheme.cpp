/*
 * Registers TovenmarkTheme's getter and setter selectors on its runtime class, and keeps its two
 * themes: the prompt's and the dialog's. Each runtime method first checks that the receiver is a
 * TovenmarkTheme and does nothing otherwise. The runtime setters call the same C++ setters, so a
 * theme set through the runtime follows the same null rule as one set in C++.
 */
#include "PrivateSide/EmbeddedFeedback/TovenmarkTheme.hpp"

#include <utility>

namespace tvm {

using namespace legacytheme;

void TovenmarkTheme::addRuntimeMethods(objc::Class& cls) {
    // When the receiver is not a TovenmarkTheme, the getter answers an empty object pointer inside
    // the `std::any`, not an empty `std::any`.
    cls.addInstanceMethod(std::string(mobileAppPromptThemeSelector),
                          [](objc::Object& self, const objc::Arguments&) -> std::any {
                              auto* theme = dynamic_cast<TovenmarkTheme*>(&self);
                              if (theme == nullptr) return std::shared_ptr<objc::Object>();
                              return std::shared_ptr<objc::Object>(theme->mobileAppPromptTheme());
                          });
    cls.addInstanceMethod(
        std::string(setMobileAppPromptThemeSelector),
        [](objc::Object& self, const objc::Arguments& arguments) -> std::any {
            auto* theme = dynamic_cast<TovenmarkTheme*>(&self);
            // A call with no argument, or more than one, changes nothing. So does an argument that
            // `themeargs::argument` cannot read as a prompt theme, since the setter runs only when
            // it yields a value.
            if (theme == nullptr || arguments.size() != 1) return {};
            if (auto given = themeargs::argument<std::shared_ptr<MobileAppPromptTheme>>(arguments, 0))
                theme->setMobileAppPromptTheme(std::move(*given));
            return {};
        });
    cls.addInstanceMethod(std::string(embeddedAppFeedbackThemeSelector),
                          [](objc::Object& self, const objc::Arguments&) -> std::any {
                              auto* theme = dynamic_cast<TovenmarkTheme*>(&self);
                              if (theme == nullptr) return std::shared_ptr<objc::Object>();
                              return std::shared_ptr<objc::Object>(theme->embeddedAppFeedbackTheme());
                          });
    cls.addInstanceMethod(
        std::string(setEmbeddedAppFeedbackThemeSelector),
        [](objc::Object& self, const objc::Arguments& arguments) -> std::any {
            auto* theme = dynamic_cast<TovenmarkTheme*>(&self);
            if (theme == nullptr || arguments.size() != 1) return {};
            if (auto given = themeargs::argument<std::shared_ptr<EmbeddedAppFeedbackTheme>>(arguments, 0))
                theme->setEmbeddedAppFeedbackTheme(std::move(*given));
            return {};
        });
}

// Both themes are stored as given, without the null check the setters make.
TovenmarkTheme::TovenmarkTheme(std::shared_ptr<MobileAppPromptTheme> mobileAppPromptTheme,
                               std::shared_ptr<EmbeddedAppFeedbackTheme> embeddedAppFeedbackTheme)
    : mobileAppPromptTheme_(std::move(mobileAppPromptTheme)),
      embeddedAppFeedbackTheme_(std::move(embeddedAppFeedbackTheme)) {}

std::shared_ptr<TovenmarkTheme> TovenmarkTheme::makeDefault() {
    return std::make_shared<TovenmarkTheme>(MobileAppPromptTheme::makeDefault(),
                                            EmbeddedAppFeedbackTheme::makeDefault());
}

void TovenmarkTheme::setMobileAppPromptTheme(std::shared_ptr<MobileAppPromptTheme> theme) {
    // A null theme leaves the current one in place, so only the constructor can leave this member
    // null.
    if (theme) mobileAppPromptTheme_ = std::move(theme);
}

void TovenmarkTheme::setEmbeddedAppFeedbackTheme(std::shared_ptr<EmbeddedAppFeedbackTheme> theme) {
    // The same rule as the prompt theme: a null theme is ignored.
    if (theme) embeddedAppFeedbackTheme_ = std::move(theme);
}

}  // namespace tvm
