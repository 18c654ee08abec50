#include "PrivateSide/EmbeddedFeedback/EmojiButtonTheme.hpp"

#include <utility>

#include "PrivateSide/EmbeddedFeedback/LegacyThemeRuntime.hpp"

namespace tvm {

using namespace legacytheme;

const objc::Class& EmojiButtonTheme::classObject() {
    static const objc::Class& cls =
        registerThemeClass<EmojiButtonTheme, uikit::UIColorRef, uikit::UIColorRef, uikit::UIColorRef>(
            className, initializerSelector);
    return cls;
}

EmojiButtonTheme::EmojiButtonTheme(uikit::UIColorRef backgroundColor, uikit::UIColorRef borderColor,
                                   uikit::UIColorRef tintColor)
    : objc::Object(classObject()),
      backgroundColor(std::move(backgroundColor)),
      borderColor(std::move(borderColor)),
      tintColor(std::move(tintColor)) {}

std::shared_ptr<EmojiButtonTheme> EmojiButtonTheme::makeDefault() {
    return std::make_shared<EmojiButtonTheme>(systemYellow(), grey(), grey());
}

}  // namespace tvm
