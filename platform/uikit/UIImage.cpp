#include "platform/uikit/UIImage.hpp"

namespace uikit {

const objc::Class& UIImageView::classObject() {
    static const objc::Class& cls = objc::classNamed("UIImageView", UIView::classObject());
    return cls;
}

void UIImageView::setImage(UIImageRef image) {
    layer()->contents =
        image ? std::make_shared<const CGImage>(CGImage{image->name(), image->size(), nullptr}) : nullptr;
    image_ = std::move(image);
}

}  // namespace uikit
