#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/uikit/CALayer.hpp"
#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/UIView.hpp"

namespace foundation {
class Bundle;
}  // namespace foundation

namespace uikit {

class UIImage;
using UIImageRef = std::shared_ptr<const UIImage>;

/// An image as a descriptor: what it shows, its size in points, whether it is a symbol, and how views
/// draw it (tinted or as is). Immutable and shared.
class UIImage {
public:
    enum class RenderingMode { automatic, alwaysOriginal, alwaysTemplate };

    UIImage(std::string name, CGSize size, bool isSymbolImage = false,
            RenderingMode renderingMode = RenderingMode::automatic)
        : name_(std::move(name)), size_(size), isSymbolImage_(isSymbolImage), renderingMode_(renderingMode) {}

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

    const std::string& name() const { return name_; }
    CGSize size() const { return size_; }
    bool isSymbolImage() const { return isSymbolImage_; }
    RenderingMode renderingMode() const { return renderingMode_; }

    /// The same image drawn in `mode`.
    std::shared_ptr<const UIImage> withRenderingMode(RenderingMode mode) const {
        return std::make_shared<const UIImage>(name_, size_, isSymbolImage_, mode);
    }

private:
    std::string name_;
    CGSize size_;
    bool isSymbolImage_;
    RenderingMode renderingMode_;
};

/// Shows an image: setting one puts its untinted bitmap into the layer's contents.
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
