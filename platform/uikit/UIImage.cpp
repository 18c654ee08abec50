#include "platform/uikit/UIImage.hpp"

#include <cmath>
#include <cstdint>
#include <optional>

#include "platform/foundation/Bundle.hpp"

namespace uikit {

namespace {

std::optional<CGFloat> pointLength(const foundation::PropertyListDictionary& entry, std::string_view key) {
    const foundation::PropertyListValue* value = entry.find(key);
    if (value == nullptr) return std::nullopt;
    CGFloat length = 0;
    if (const double* real = value->real()) {
        length = *real;
    } else if (const std::int64_t* integer = value->integer()) {
        length = static_cast<CGFloat>(*integer);
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(length) || length <= 0) return std::nullopt;
    return length;
}

}  // namespace

UIImageRef UIImage::named(std::string_view name, const foundation::Bundle& bundle) {
    const foundation::PropertyListValue* manifest = bundle.object(imageManifestKey);
    if (manifest == nullptr || manifest->dictionary() == nullptr) return nullptr;
    const foundation::PropertyListValue* entry = manifest->dictionary()->find(name);
    if (entry == nullptr || entry->dictionary() == nullptr) return nullptr;
    const auto width = pointLength(*entry->dictionary(), "width");
    const auto height = pointLength(*entry->dictionary(), "height");
    if (!width || !height) return nullptr;
    return std::make_shared<const UIImage>(std::string(name), CGSize{*width, *height});
}

UIImageRef UIImage::named(std::string_view name, const std::shared_ptr<const foundation::Bundle>& bundle) {
    return bundle ? named(name, *bundle) : nullptr;
}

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
