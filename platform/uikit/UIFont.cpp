/*
 * Builds shared, immutable font descriptors. Each factory allocates a new UIFont that pairs a
 * system face name with the requested size, and the weighted factory maps each weight to its own
 * face name. Nothing is cached, so two calls give equal but distinct objects.
 */
#include "platform/uikit/UIFont.hpp"

#include <fmt/format.h>

namespace uikit {

std::shared_ptr<const UIFont> UIFont::systemFont(CGFloat pointSize) {
    return std::make_shared<const UIFont>(".SFUI-Regular", pointSize);
}

std::shared_ptr<const UIFont> UIFont::systemFont(CGFloat pointSize, UIFontWeight weight) {
    const char* name = ".SFUI-Regular";
    // Regular keeps the initial name, so systemFont(size, regular) and systemFont(size) give the
    // same name; any weight not matched by a case also falls back to it.
    switch (weight) {
        case UIFontWeight::ultraLight:
            name = ".SFUI-Ultralight";
            break;
        case UIFontWeight::thin:
            name = ".SFUI-Thin";
            break;
        case UIFontWeight::light:
            name = ".SFUI-Light";
            break;
        case UIFontWeight::regular:
            break;
        case UIFontWeight::medium:
            name = ".SFUI-Medium";
            break;
        case UIFontWeight::semibold:
            name = ".SFUI-Semibold";
            break;
        case UIFontWeight::bold:
            name = ".SFUI-Bold";
            break;
        case UIFontWeight::heavy:
            name = ".SFUI-Heavy";
            break;
        case UIFontWeight::black:
            name = ".SFUI-Black";
            break;
    }
    return std::make_shared<const UIFont>(name, pointSize);
}

std::shared_ptr<const UIFont> UIFont::boldSystemFont(CGFloat pointSize) {
    return systemFont(pointSize, UIFontWeight::bold);
}

std::string UIFont::description() const {
    return fmt::format("{} {}", fontName_, pointSize_);
}

std::shared_ptr<const UIFont> UIFont::defaultLabelFont() {
    return systemFont(17.0);
}

}  // namespace uikit
