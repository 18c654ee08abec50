#pragma once

#include <memory>

#include "platform/uikit/CALayer.hpp"
#include "platform/uikit/UIWindow.hpp"

namespace tvm {

/// Compares two layer snapshots of the window (see `makeLayerSnapshot`): frames and bounds within 5.0
/// points, everything else that is compared exactly. Contents, opacity, shadows, filters, anchor point,
/// contents scale, sublayer transform, style and the antialiasing and group-opacity switches are not
/// compared, so an image swap or a fade alone does not count as a change.
class LayerComparator {
public:
    explicit LayerComparator(std::shared_ptr<uikit::UIWindow> window) : window_(std::move(window)) {}

    /// The window whose layer tree is snapshotted.
    const std::shared_ptr<uikit::UIWindow>& window() const { return window_; }

    /// Whether the two trees are equal: for each pair of layers, walked in step, the sublayer counts,
    /// contents rectangles, appearance, rendering flags, geometry, transform and z position agree.
    static bool areLayersEqual(const uikit::CALayer& lhs, const uikit::CALayer& rhs);

    /// Neither has a sublayer list, or both have lists of one length (a missing list is not an empty one).
    static bool haveSameSublayerCount(const uikit::CALayer& lhs, const uikit::CALayer& rhs);
    static bool areAppearancesEqual(const uikit::CALayer& lhs, const uikit::CALayer& rhs);
    static bool areRenderingFlagsEqual(const uikit::CALayer& lhs, const uikit::CALayer& rhs);
    /// Frames and bounds within 5.0 in each of x, y, width and height (5.0 or a NaN is different), then
    /// positions and z positions exactly.
    static bool areGeometriesEqual(const uikit::CALayer& lhs, const uikit::CALayer& rhs);
    /// Missing lists read as empty; equally long, and equal pair by pair in order.
    static bool areSublayerTreesEqual(const uikit::CALayer& lhs, const uikit::CALayer& rhs);
    /// Both absent, or both with component lists equal in their first three components (or as many as the
    /// shorter list has); alpha is not compared.
    static bool colorsMatch(const uikit::CGColorRef& lhs, const uikit::CGColorRef& rhs);

private:
    /// Everything but the sublayers' own contents.
    static bool areOwnPropertiesEqual(const uikit::CALayer& lhs, const uikit::CALayer& rhs);

    std::shared_ptr<uikit::UIWindow> window_;
};

}  // namespace tvm
