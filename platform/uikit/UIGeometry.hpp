#pragma once

#include "platform/uikit/CGGeometry.hpp"

namespace uikit {

/// Distances inset from the four edges of a rectangle.
struct UIEdgeInsets {
    CGFloat top = 0;
    CGFloat left = 0;
    CGFloat bottom = 0;
    CGFloat right = 0;

    static constexpr UIEdgeInsets all(CGFloat inset) { return UIEdgeInsets{inset, inset, inset, inset}; }
    friend bool operator==(const UIEdgeInsets&, const UIEdgeInsets&) = default;
};

}  // namespace uikit
