#include "PrivateSide/EmbeddedFeedback/TovenmarkTheme.hpp"

#include <utility>

#include "PrivateSide/EmbeddedFeedback/LegacyThemeRuntime.hpp"

namespace tvm {

using namespace legacytheme;

const objc::Class& TovenmarkTheme::classObject() {
    static const objc::Class& cls = []() -> const objc::Class& {
        auto& created = const_cast<objc::Class&>(
            registerThemeClass<TovenmarkTheme, std::shared_ptr<MobileAppPromptTheme>,
                               std::shared_ptr<EmbeddedAppFeedbackTheme>>(className, initializerSelector));
        created.addInstanceMethod(std::string(mobileAppPromptThemeSelector),
                                  [](objc::Object& self, const objc::Arguments&) -> std::any {
                                      auto* theme = dynamic_cast<TovenmarkTheme*>(&self);
                                      if (theme == nullptr) return std::shared_ptr<objc::Object>();
                                      return std::shared_ptr<objc::Object>(theme->mobileAppPromptTheme());
                                  });
        created.addInstanceMethod(
            std::string(setMobileAppPromptThemeSelector),
            [](objc::Object& self, const objc::Arguments& arguments) -> std::any {
                auto* theme = dynamic_cast<TovenmarkTheme*>(&self);
                if (theme == nullptr || arguments.size() != 1) return {};
                if (auto given = themeargs::argument<std::shared_ptr<MobileAppPromptTheme>>(arguments, 0))
                    theme->setMobileAppPromptTheme(std::move(*given));
                return {};
            });
        created.addInstanceMethod(std::string(embeddedAppFeedbackThemeSelector),
                                  [](objc::Object& self, const objc::Arguments&) -> std::any {
                                      auto* theme = dynamic_cast<TovenmarkTheme*>(&self);
                                      if (theme == nullptr) return std::shared_ptr<objc::Object>();
                                      return std::shared_ptr<objc::Object>(theme->embeddedAppFeedbackTheme());
                                  });
        created.addInstanceMethod(
            std::string(setEmbeddedAppFeedbackThemeSelector),
            [](objc::Object& self, const objc::Arguments& arguments) -> std::any {
                auto* theme = dynamic_cast<TovenmarkTheme*>(&self);
                if (theme == nullptr || arguments.size() != 1) return {};
                if (auto given = themeargs::argument<std::shared_ptr<EmbeddedAppFeedbackTheme>>(arguments, 0))
                    theme->setEmbeddedAppFeedbackTheme(std::move(*given));
                return {};
            });
        return created;
    }();
    return cls;
}

TovenmarkTheme::TovenmarkTheme(std::shared_ptr<MobileAppPromptTheme> mobileAppPromptTheme,
                               std::shared_ptr<EmbeddedAppFeedbackTheme> embeddedAppFeedbackTheme)
    : objc::Object(classObject()),
      mobileAppPromptTheme_(std::move(mobileAppPromptTheme)),
      embeddedAppFeedbackTheme_(std::move(embeddedAppFeedbackTheme)) {}

std::shared_ptr<TovenmarkTheme> TovenmarkTheme::makeDefault() {
    return std::make_shared<TovenmarkTheme>(MobileAppPromptTheme::makeDefault(),
                                            EmbeddedAppFeedbackTheme::makeDefault());
}

void TovenmarkTheme::setMobileAppPromptTheme(std::shared_ptr<MobileAppPromptTheme> theme) {
    if (theme) mobileAppPromptTheme_ = std::move(theme);
}

void TovenmarkTheme::setEmbeddedAppFeedbackTheme(std::shared_ptr<EmbeddedAppFeedbackTheme> theme) {
    if (theme) embeddedAppFeedbackTheme_ = std::move(theme);
}

}  // namespace tvm
