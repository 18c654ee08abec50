#include "PrivateSide/EmbeddedFeedback/TovenmarkWebviewTheme.hpp"

#include <utility>

#include "PrivateSide/EmbeddedFeedback/LegacyThemeRuntime.hpp"

namespace tvm {

using namespace legacytheme;

const objc::Class& TovenmarkWebviewTheme::classObject() {
    static const objc::Class& cls = registerThemeClass<TovenmarkWebviewTheme>(className, {});
    return cls;
}

TovenmarkWebviewTheme::TovenmarkWebviewTheme(uikit::UIImageRef closeButtonImage,
                                             uikit::UIColorRef topBarBackgroundColor)
    : objc::Object(classObject()),
      closeButtonImage(std::move(closeButtonImage)),
      topBarBackgroundColor(std::move(topBarBackgroundColor)) {}

std::shared_ptr<TovenmarkWebviewTheme> TovenmarkWebviewTheme::makeDefault(
    const std::shared_ptr<const foundation::Bundle>& frameworkBundle) {
    return std::make_shared<TovenmarkWebviewTheme>(uikit::UIImage::named(closeImageName, frameworkBundle),
                                                   uikit::UIColor::white());
}

}  // namespace tvm
