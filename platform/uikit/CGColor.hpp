#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/CGGeometry.hpp"

namespace uikit {

struct CGImage;

/// A colour: its colour-space name and its components (for RGB: red, green, blue, alpha). Pattern colours
/// have no component list; they carry the image they tile. Immutable and shared, like the platform's.
class CGColor {
public:
    static constexpr const char* patternColorSpace = "kCGColorSpacePattern";

    CGColor(std::string colorSpace, std::optional<std::vector<CGFloat>> components)
        : colorSpace_(std::move(colorSpace)), components_(std::move(components)) {}
    /// A pattern colour tiling `image`.
    explicit CGColor(std::shared_ptr<const CGImage> image)
        : colorSpace_(patternColorSpace), pattern_(std::move(image)) {}

    static std::shared_ptr<const CGColor> rgb(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha = 1.0) {
        return std::make_shared<const CGColor>("kCGColorSpaceSRGB",
                                               std::vector<CGFloat>{red, green, blue, alpha});
    }
    /// One shared opaque black, the default of several layer colours (layers are made by the thousand).
    static const std::shared_ptr<const CGColor>& opaqueBlack() {
        static const auto* black = new std::shared_ptr<const CGColor>(rgb(0, 0, 0, 1));  // never destroyed
        return *black;
    }
    static std::shared_ptr<const CGColor> gray(CGFloat white, CGFloat alpha = 1.0) {
        return std::make_shared<const CGColor>("kCGColorSpaceGenericGrayGamma2_2",
                                               std::vector<CGFloat>{white, alpha});
    }

    const std::string& colorSpace() const { return colorSpace_; }
    const std::optional<std::vector<CGFloat>>& components() const { return components_; }
    /// The tiled image of a pattern colour, else null.
    const std::shared_ptr<const CGImage>& pattern() const { return pattern_; }

private:
    std::string colorSpace_;
    std::optional<std::vector<CGFloat>> components_;
    std::shared_ptr<const CGImage> pattern_;
};

using CGColorRef = std::shared_ptr<const CGColor>;

}  // namespace uikit
