#include "PrivateSide/EmbeddedFeedback/FollowupQuestionTheme.hpp"

#include <utility>

#include "PrivateSide/EmbeddedFeedback/LegacyThemeRuntime.hpp"

namespace tvm {

using namespace legacytheme;

const objc::Class& FollowupQuestionTheme::classObject() {
    static const objc::Class& cls =
        registerThemeClass<FollowupQuestionTheme, uikit::UIColorRef, uikit::UIFontRef, uikit::UIColorRef,
                           uikit::UIFontRef, uikit::UIColorRef>(className, initializerSelector);
    return cls;
}

FollowupQuestionTheme::FollowupQuestionTheme(uikit::UIColorRef color, uikit::UIFontRef font,
                                             uikit::UIColorRef textInputColor, uikit::UIFontRef textInputFont,
                                             uikit::UIColorRef textInputBackgroundcolor)
    : objc::Object(classObject()),
      color(std::move(color)),
      font(std::move(font)),
      textInputColor(std::move(textInputColor)),
      textInputFont(std::move(textInputFont)),
      textInputBackgroundcolor(std::move(textInputBackgroundcolor)) {}

std::shared_ptr<FollowupQuestionTheme> FollowupQuestionTheme::makeDefault() {
    return std::make_shared<FollowupQuestionTheme>(darkText(), boldFont(20), black(), lightFont(20),
                                                   inputGrey());
}

}  // namespace tvm
