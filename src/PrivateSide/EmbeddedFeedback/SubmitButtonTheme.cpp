#include "PrivateSide/EmbeddedFeedback/SubmitButtonTheme.hpp"

#include <utility>

#include "PrivateSide/EmbeddedFeedback/LegacyThemeRuntime.hpp"

namespace tvm {

using namespace legacytheme;

const objc::Class& SubmitButtonTheme::classObject() {
    static const objc::Class& cls =
        registerThemeClass<SubmitButtonTheme, uikit::UIColorRef, uikit::UIFontRef, uikit::UIColorRef,
                           uikit::UIColorRef>(className, initializerSelector);
    return cls;
}

SubmitButtonTheme::SubmitButtonTheme(uikit::UIColorRef textColor, uikit::UIFontRef font,
                                     uikit::UIColorRef fillColor, uikit::UIColorRef separatorColor)
    : objc::Object(classObject()),
      textColor(std::move(textColor)),
      font(std::move(font)),
      fillColor(std::move(fillColor)),
      separatorColor(std::move(separatorColor)) {}

std::shared_ptr<SubmitButtonTheme> SubmitButtonTheme::makeDefault() {
    return std::make_shared<SubmitButtonTheme>(white(), regularFont(17), blue(), white());
}

}  // namespace tvm
