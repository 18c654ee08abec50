#include "PrivateSide/EmbeddedFeedback/StarButtonTheme.hpp"

#include <utility>

#include "PrivateSide/EmbeddedFeedback/LegacyThemeRuntime.hpp"

namespace tvm {

using namespace legacytheme;

const objc::Class& StarButtonTheme::classObject() {
    static const objc::Class& cls =
        registerThemeClass<StarButtonTheme, uikit::UIColorRef, uikit::UIColorRef, uikit::UIColorRef,
                           uikit::UIColorRef>(className, initializerSelector);
    return cls;
}

StarButtonTheme::StarButtonTheme(uikit::UIColorRef backgroundColor, uikit::UIColorRef tintColor,
                                 uikit::UIColorRef pressedTintColor, uikit::UIColorRef pressedBackgroundColor)
    : objc::Object(classObject()),
      backgroundColor(std::move(backgroundColor)),
      tintColor(std::move(tintColor)),
      pressedBackgroundColor(std::move(pressedBackgroundColor)),
      pressedTintColor(std::move(pressedTintColor)) {}

std::shared_ptr<StarButtonTheme> StarButtonTheme::makeDefault() {
    return std::make_shared<StarButtonTheme>(white(), grey(), paleGrey(), grey());
}

}  // namespace tvm
