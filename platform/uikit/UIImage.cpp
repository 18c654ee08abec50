/*
 * Builds image descriptors. named looks an image's size up in a bundle's Info.plist manifest,
 * filled and composed create bitmaps that record how they were drawn, and the with methods copy a
 * descriptor and change one attribute. description turns any descriptor into one readable line,
 * recursing into placed images, and UIImageView mirrors its image into its layer's contents.
 */
#include "platform/uikit/UIImage.hpp"

#include <cmath>
#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "platform/foundation/Bundle.hpp"

namespace uikit {

namespace {

// Reads a positive, finite length from key: reals are taken as is and integers are converted. A
// missing key, another type, zero, a negative, infinity or NaN all give nullopt; for example, 40
// gives 40.0 and -3 gives none.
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
    // If any level of the lookup is absent or not a dictionary, the result is null rather than an
    // empty image.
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

UIImageRef UIImage::filled(UIColorRef color, CGSize size, CGFloat scale) {
    auto image = std::make_shared<UIImage>();
    image->size_ = size;
    image->scale_ = scale;
    image->hasBitmap_ = true;
    image->filled_ = true;
    image->tintColor_ = std::move(color);
    return image;
}

UIImageRef UIImage::composed(CGSize size, CGFloat scale, std::vector<Placement> placements) {
    auto image = std::make_shared<UIImage>();
    image->size_ = size;
    image->scale_ = scale;
    image->hasBitmap_ = true;
    image->placements_ = std::move(placements);
    return image;
}

std::shared_ptr<const UIImage> UIImage::withRenderingMode(RenderingMode mode) const {
    // Copies every field, including name, placements and tint, then changes only the mode; the
    // source is left unchanged.
    auto image = std::make_shared<UIImage>(*this);
    image->renderingMode_ = mode;
    return image;
}

std::shared_ptr<const UIImage> UIImage::withTintColor(UIColorRef color, RenderingMode mode) const {
    auto image = std::make_shared<UIImage>(*this);
    image->tintColor_ = std::move(color);
    image->renderingMode_ = mode;
    return image;
}

std::shared_ptr<const UIImage> UIImage::maskFilled(UIColorRef color) const {
    if (!hasBitmap_) return nullptr;
    auto image = std::make_shared<UIImage>(*this);
    image->tintColor_ = std::move(color);
    // The copy keeps its size, scale and name, but draws in automatic mode whatever the source's
    // mode was.
    image->renderingMode_ = RenderingMode::automatic;
    return image;
}

std::string UIImage::description() const {
    if (!hasBitmap_) return "<empty>";
    std::string text;
    if (filled_) {
        text = "filled";
    } else if (!placements_.empty() || name_.empty()) {
        text = "composed";
    } else {
        text = name_;
    }
    text += fmt::format(" {}x{}", size_.width, size_.height);
    if (renderingMode_ == RenderingMode::alwaysTemplate) text += " template";
    if (renderingMode_ == RenderingMode::alwaysOriginal) text += " original";
    // A filled image's colour follows the size directly; other images label it tint=.
    if (tintColor_) text += (filled_ ? " " : " tint=") + tintColor_->description();
    if (!placements_.empty()) {
        text += " [";
        for (std::size_t i = 0; i < placements_.size(); ++i) {
            const auto& placed = placements_[i];
            if (i > 0) text += ", ";
            text += fmt::format("{} @({},{})", placed.image ? placed.image->description() : "<none>",
                                placed.origin.x, placed.origin.y);
        }
        text += "]";
    }
    return text;
}

const objc::Class& UIImageView::classObject() {
    static const objc::Class& cls = objc::classNamed("UIImageView", UIView::classObject());
    return cls;
}

void UIImageView::setImage(UIImageRef image) {
    // The layer receives only the name and size; the tint and rendering mode stay on the stored
    // image.
    layer()->contents =
        image ? std::make_shared<const CGImage>(CGImage{image->name(), image->size(), nullptr}) : nullptr;
    image_ = std::move(image);
}

}  // namespace uikit
