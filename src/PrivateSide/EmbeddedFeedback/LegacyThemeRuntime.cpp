/*
 * Supplies the default colours of the legacy themes, each opaque with its 0 to 255 components
 * scaled to 0 to 1, along with the fonts the themes use.
 */
#include "PrivateSide/EmbeddedFeedback/LegacyThemeRuntime.hpp"

namespace tvm::legacytheme {

namespace {

uikit::UIColorRef component(int red, int green, int blue) {
    // For example, darkText's component 34 becomes 34 / 255, about 0.133, in each channel, and
    // alpha is always 1.
    return uikit::UIColor::rgba(red / 255.0, green / 255.0, blue / 255.0, 1.0);
}

}  // namespace

uikit::UIColorRef white() {
    return component(255, 255, 255);
}
uikit::UIColorRef black() {
    return component(0, 0, 0);
}
uikit::UIColorRef darkText() {
    return component(34, 34, 34);
}
uikit::UIColorRef grey() {
    return component(81, 85, 89);
}
uikit::UIColorRef blue() {
    return component(0, 122, 192);
}
uikit::UIColorRef paleGrey() {
    return component(238, 238, 239);
}
uikit::UIColorRef inputGrey() {
    return component(245, 245, 245);
}

uikit::UIColorRef systemYellow() {
    return component(255, 204, 0);
}

uikit::UIFontRef boldFont(double pointSize) {
    // Bold and light are built from named font faces at the given size, while regular asks the
    // platform for its system font.
    return std::make_shared<const uikit::UIFont>(".SFUI-Bold", pointSize);
}
uikit::UIFontRef regularFont(double pointSize) {
    return uikit::UIFont::systemFont(pointSize);
}
uikit::UIFontRef lightFont(double pointSize) {
    return std::make_shared<const uikit::UIFont>(".SFUI-Light", pointSize);
}

}  // namespace tvm::legacytheme
