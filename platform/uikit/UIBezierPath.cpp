/*
 * Builds rounded-rectangle paths as plain values and answers their bounding box, their layer path
 * and a readable description.
 */
#include "platform/uikit/UIBezierPath.hpp"

#include <cmath>
#include <utility>

#include <fmt/format.h>

namespace uikit {

namespace {

constexpr std::pair<UIRectCorner, const char*> kCornerNames[] = {
    {UIRectCorner::topLeft, "topLeft"},
    {UIRectCorner::topRight, "topRight"},
    {UIRectCorner::bottomLeft, "bottomLeft"},
    {UIRectCorner::bottomRight, "bottomRight"},
};

// Negative and not-a-number radii become 0: (-3, 12) reads as (0, 12).
CGFloat radius(CGFloat value) {
    return std::isnan(value) || value < 0 ? 0.0 : value;
}

std::string describeCorners(UIRectCorner corners) {
    if (corners == UIRectCorner::allCorners) return "allCorners";
    std::string listed;
    for (const auto& [corner, name] : kCornerNames) {
        if (!containsCorners(corners, corner)) continue;
        if (!listed.empty()) listed += ", ";
        listed += name;
    }
    return "[" + listed + "]";
}

}  // namespace

UIBezierPath UIBezierPath::roundedRect(CGRect rect, UIRectCorner corners, CGSize cornerRadii) {
    // Masking with allCorners drops unknown bits: 0x1F keeps only 0xF.
    return UIBezierPath(rect, corners & UIRectCorner::allCorners,
                        CGSize{radius(cornerRadii.width), radius(cornerRadii.height)});
}

CGRect UIBezierPath::bounds() const {
    // The size is made non-negative with `abs`, so a rectangle with a negative width still yields
    // a usable box.
    return CGRect::make(rect_.minX(), rect_.minY(), std::abs(rect_.size.width), std::abs(rect_.size.height));
}

std::shared_ptr<const CGPath> UIBezierPath::cgPath() const {
    // The layer path carries only the bounding box, so corners and radii are lost here.
    return std::make_shared<const CGPath>(CGPath{bounds()});
}

std::string UIBezierPath::description() const {
    // Doubled braces are literal braces in fmt, so "{{{{{}, {}}}" writes "{{0, 0}".
    return fmt::format(
        "UIBezierPath(roundedRect: {{{{{}, {}}}, {{{}, {}}}}}, corners: {}, cornerRadii: {{{}, {}}})",
        rect_.origin.x, rect_.origin.y, rect_.size.width, rect_.size.height, describeCorners(corners_),
        cornerRadii_.width, cornerRadii_.height);
}

}  // namespace uikit
