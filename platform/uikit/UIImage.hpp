#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/CALayer.hpp"
#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIView.hpp"

namespace foundation {
class Bundle;
}  // namespace foundation

namespace uikit {

class UIImage;
using UIImageRef = std::shared_ptr<const UIImage>;

/// An image as a descriptor: what it shows, its size in points and scale, whether it is a symbol, and
/// how views draw it (tinted or as is). Nothing is rasterised: drawing makes a new descriptor that says
/// what was drawn (a colour over the opaque pixels of another image, a filled rectangle, images placed
/// side by side). An image made with no arguments (`UIImage()`) has no bitmap. Immutable and shared.
class UIImage {
public:
    enum class RenderingMode { automatic, alwaysOriginal, alwaysTemplate };

    /// One image drawn into a composed image, its top-left corner at `origin`.
    struct Placement {
        std::shared_ptr<const UIImage> image;
        CGPoint origin{};
    };

    /// `UIImage()`: empty, no bitmap, size zero.
    UIImage() = default;
    UIImage(std::string name, CGSize size, bool isSymbolImage = false,
            RenderingMode renderingMode = RenderingMode::automatic)
        : name_(std::move(name)),
          size_(size),
          isSymbolImage_(isSymbolImage),
          renderingMode_(renderingMode),
          hasBitmap_(true) {}

    /// The info key of a bundle's image manifest: a dictionary from image name to a dictionary of
    /// "width" and "height" in points (reals or integers, positive and finite). There are no image files
    /// to read, so the manifest is all an image is; keeping it in the Info.plist means a bundle made or
    /// registered from a dictionary (as tests do) carries its images with no files beside it.
    static constexpr std::string_view imageManifestKey = "TVMImageManifest";

    /// `UIImage(named:in:)`: the image listed under `name` in `bundle`'s manifest, with its natural
    /// size, or null when the bundle has no manifest, no entry of that name, or an entry without a
    /// valid size. Safe from any thread, as bundles are immutable.
    static UIImageRef named(std::string_view name, const foundation::Bundle& bundle);
    /// The same; a null bundle answers null.
    static UIImageRef named(std::string_view name, const std::shared_ptr<const foundation::Bundle>& bundle);

    /// An image of `size` points at `scale` filled with `color` (what drawing a filled rectangle into a
    /// new image context gives).
    static UIImageRef filled(UIColorRef color, CGSize size, CGFloat scale = 1);
    /// An image of `size` points at `scale` with `placements` drawn into it in order (later ones over
    /// earlier ones).
    static UIImageRef composed(CGSize size, CGFloat scale, std::vector<Placement> placements);

    /// The name the image was loaded under (a drawn image keeps its source's name; empty for
    /// `UIImage()`, filled and composed images).
    const std::string& name() const { return name_; }
    CGSize size() const { return size_; }
    CGFloat scale() const { return scale_; }
    bool isSymbolImage() const { return isSymbolImage_; }
    RenderingMode renderingMode() const { return renderingMode_; }
    /// Whether there are pixels behind the image (false only for `UIImage()`).
    bool hasBitmap() const { return hasBitmap_; }
    /// The colour the image is painted with (tinted or filled images), else null.
    const UIColorRef& tintColor() const { return tintColor_; }
    /// What a composed image was drawn from, in order; empty for every other image.
    const std::vector<Placement>& placements() const { return placements_; }

    /// The same image drawn in `mode`.
    std::shared_ptr<const UIImage> withRenderingMode(RenderingMode mode) const;
    /// `withTintColor(_:renderingMode:)`: the same image, recorded as tinted with `color`, drawn in
    /// `mode`.
    std::shared_ptr<const UIImage> withTintColor(UIColorRef color, RenderingMode mode) const;
    /// A new bitmap of the same size and scale whose opaque pixels are `color` (the image used as a
    /// mask for a fill, in a new image context). Null when the image has no bitmap to mask with. The
    /// result draws in the automatic mode, as every image taken from a context does.
    std::shared_ptr<const UIImage> maskFilled(UIColorRef color) const;

    /// "Star 40x40 template tint=UIColor(r: ...)", "<empty>", "filled 1x1 UIColor(...)",
    /// "composed 20x16 [a @(0,0), b @(4,0)]": for outlines and test messages.
    std::string description() const;

private:
    std::string name_;
    CGSize size_{};
    CGFloat scale_ = 1;
    bool isSymbolImage_ = false;
    RenderingMode renderingMode_ = RenderingMode::automatic;
    bool hasBitmap_ = false;
    UIColorRef tintColor_;
    bool filled_ = false;
    std::vector<Placement> placements_;
};

/// Shows an image: setting one puts its untinted bitmap into the layer's contents. Template images are
/// drawn in the view's `tintColor`.
class UIImageView : public UIView {
public:
    static const objc::Class& classObject();
    UIImageView() : UIImageView(classObject()) {}
    explicit UIImageView(UIImageRef image) : UIImageView(classObject()) { setImage(std::move(image)); }

    const UIImageRef& image() const { return image_; }
    void setImage(UIImageRef image);

protected:
    explicit UIImageView(const objc::Class& objcClass, const CGRect& frame = {}) : UIView(objcClass, frame) {}

private:
    UIImageRef image_;
};

}  // namespace uikit
