#pragma once

#include "platform/uikit/CGGeometry.hpp"

namespace uikit {

/// The settings of an image renderer: points to pixels, whether the image has no alpha, and the colour
/// range it prefers.
struct UIGraphicsImageRendererFormat {
    enum class Range { automatic, extended, standard };

    CGFloat scale = 1.0;
    bool opaque = false;
    Range preferredRange = Range::automatic;
};

/// An image renderer as a descriptor: the size and format it was made with. Nothing is drawn.
class UIGraphicsImageRenderer {
public:
    explicit UIGraphicsImageRenderer(CGSize size, UIGraphicsImageRendererFormat format = {})
        : size_(size), format_(format) {}
    virtual ~UIGraphicsImageRenderer() = default;

    CGSize size() const { return size_; }
    const UIGraphicsImageRendererFormat& format() const { return format_; }

private:
    CGSize size_;
    UIGraphicsImageRendererFormat format_;
};

}  // namespace uikit
