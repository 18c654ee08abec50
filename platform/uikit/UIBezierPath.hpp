#pragma once

#include <memory>
#include <string>

#include "platform/uikit/CALayer.hpp"
#include "platform/uikit/CGGeometry.hpp"

namespace uikit {

/// Which corners of a rectangle a path rounds (bit set).
enum class UIRectCorner : unsigned {
    topLeft = 1,
    topRight = 2,
    bottomLeft = 4,
    bottomRight = 8,
    allCorners = 15,
};

constexpr UIRectCorner operator|(UIRectCorner a, UIRectCorner b) {
    return static_cast<UIRectCorner>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr UIRectCorner operator&(UIRectCorner a, UIRectCorner b) {
    return static_cast<UIRectCorner>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
constexpr UIRectCorner& operator|=(UIRectCorner& a, UIRectCorner b) {
    return a = a | b;
}
constexpr UIRectCorner& operator&=(UIRectCorner& a, UIRectCorner b) {
    return a = a & b;
}
/// Whether `set` holds every corner of `corners`.
constexpr bool containsCorners(UIRectCorner set, UIRectCorner corners) {
    return (set & corners) == corners;
}

/// A path as a description of its shape; nothing is rasterised, so a path is what it was made from and
/// its bounding box. A value type.
class UIBezierPath {
public:
    /// A rectangle whose `corners` are rounded with `cornerRadii` (horizontal and vertical radius).
    /// Corner bits outside `allCorners` are dropped; negative or not-a-number radii read as 0. The radii
    /// are kept as given: drawing limits them to half the rectangle's sides, but a description says
    /// what was asked for.
    static UIBezierPath roundedRect(CGRect rect, UIRectCorner corners, CGSize cornerRadii);

    const CGRect& rect() const noexcept { return rect_; }
    UIRectCorner corners() const noexcept { return corners_; }
    CGSize cornerRadii() const noexcept { return cornerRadii_; }

    /// The smallest rectangle holding the path: the rectangle with a non-negative size.
    CGRect bounds() const;
    /// The path for layers (a shadow path), which keep only its bounding box.
    std::shared_ptr<const CGPath> cgPath() const;

    /// "UIBezierPath(roundedRect: {{0, 0}, {100, 40}}, corners: [topLeft, topRight], cornerRadii: {12,
    /// 12})"; every corner reads "allCorners" and none "[]".
    std::string description() const;

    friend bool operator==(const UIBezierPath&, const UIBezierPath&) = default;

private:
    UIBezierPath(CGRect rect, UIRectCorner corners, CGSize cornerRadii)
        : rect_(rect), corners_(corners), cornerRadii_(cornerRadii) {}

    CGRect rect_;
    UIRectCorner corners_;
    CGSize cornerRadii_;
};

}  // namespace uikit
