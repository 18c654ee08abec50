#pragma once

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "platform/swiftui/Style.hpp"
#include "platform/uikit/UIBezierPath.hpp"

namespace swiftui {

/// The four corner radii of an `UnevenRoundedRectangle`.
struct RectangleCornerRadii {
    CGFloat topLeading = 0;
    CGFloat bottomLeading = 0;
    CGFloat bottomTrailing = 0;
    CGFloat topTrailing = 0;
    friend bool operator==(const RectangleCornerRadii&, const RectangleCornerRadii&) = default;
};

/// A rectangle whose corners each have their own radius (0: square), left to right. The path rounds the
/// corners whose radius is above 0; the bezier model has one radius per path, so when the rounded
/// corners' radii differ it takes the largest (the radii themselves stay readable for tests).
class UnevenRoundedRectangle final : public Shape {
public:
    explicit UnevenRoundedRectangle(RectangleCornerRadii radii,
                                    RoundedCornerStyle style = RoundedCornerStyle::circular)
        : radii(radii), style(style) {}

    std::string name() const override {
        return fmt::format("UnevenRoundedRectangle({}, {}, {}, {}, {})", radii.topLeading,
                           radii.bottomLeading, radii.bottomTrailing, radii.topTrailing,
                           style == RoundedCornerStyle::continuous ? "continuous" : "circular");
    }

    uikit::UIBezierPath path(CGRect rect) const override {
        using uikit::UIRectCorner;
        UIRectCorner corners{};
        if (radii.topLeading > 0) corners = corners | UIRectCorner::topLeft;
        if (radii.topTrailing > 0) corners = corners | UIRectCorner::topRight;
        if (radii.bottomLeading > 0) corners = corners | UIRectCorner::bottomLeft;
        if (radii.bottomTrailing > 0) corners = corners | UIRectCorner::bottomRight;
        const CGFloat radius =
            std::max({radii.topLeading, radii.topTrailing, radii.bottomLeading, radii.bottomTrailing});
        return uikit::UIBezierPath::roundedRect(rect, corners, {radius, radius});
    }

    RectangleCornerRadii radii;
    RoundedCornerStyle style;
};

}  // namespace swiftui
