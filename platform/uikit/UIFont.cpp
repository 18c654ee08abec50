#include "platform/uikit/UIFont.hpp"

namespace uikit {

std::shared_ptr<const UIFont> UIFont::systemFont(CGFloat pointSize) {
    return std::make_shared<const UIFont>(".SFUI-Regular", pointSize);
}

std::shared_ptr<const UIFont> UIFont::defaultLabelFont() {
    return systemFont(17.0);
}

}  // namespace uikit
