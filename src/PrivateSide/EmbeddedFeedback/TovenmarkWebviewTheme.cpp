/*
 * Builds the web view's top-bar theme, either from a given image and colour or, by default, from
 * the framework bundle's close image on a white bar.
 */
#include "PrivateSide/EmbeddedFeedback/TovenmarkWebviewTheme.hpp"

#include <utility>

namespace tvm {

// Neither value is checked; a null image is kept as given.
TovenmarkWebviewTheme::TovenmarkWebviewTheme(uikit::UIImageRef closeButtonImage,
                                             uikit::UIColorRef topBarBackgroundColor)
    : closeButtonImage(std::move(closeButtonImage)),
      topBarBackgroundColor(std::move(topBarBackgroundColor)) {}

std::shared_ptr<TovenmarkWebviewTheme> TovenmarkWebviewTheme::makeDefault(
    const std::shared_ptr<const foundation::Bundle>& frameworkBundle) {
    return std::make_shared<TovenmarkWebviewTheme>(uikit::UIImage::named(closeImageName, frameworkBundle),
                                                   uikit::UIColor::white());
}

}  // namespace tvm
