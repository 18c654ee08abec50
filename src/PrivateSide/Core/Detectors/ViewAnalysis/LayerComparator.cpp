/*
 * Decides whether two layer trees look the same by walking them pair by pair with an explicit
 * stack and comparing each pair's own properties group by group. Frames and bounds get a 5.0-point
 * tolerance; everything else is compared exactly. areLayersEqual drives the walk,
 * areOwnPropertiesEqual combines the property groups, and colorsMatch compares colours by their
 * leading components.
 */
#include "PrivateSide/Core/Detectors/ViewAnalysis/LayerComparator.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tvm {

namespace {

constexpr uikit::CGFloat tolerance = 5.0;

bool withinTolerance(uikit::CGFloat a, uikit::CGFloat b) {
    // Strict: 10.0 and 14.9 are within tolerance, while 10.0 and 15.0 are not.
    return std::abs(a - b) < tolerance;  // false for a NaN
}

bool rectsWithinTolerance(const uikit::CGRect& a, const uikit::CGRect& b) {
    return withinTolerance(a.origin.x, b.origin.x) && withinTolerance(a.origin.y, b.origin.y) &&
           withinTolerance(a.size.width, b.size.width) && withinTolerance(a.size.height, b.size.height);
}

std::size_t sublayerCount(const uikit::CALayer& layer) {
    // A missing sublayer list counts as zero here, unlike in haveSameSublayerCount.
    return layer.sublayers() ? layer.sublayers()->size() : 0;
}

}  // namespace

bool LayerComparator::areLayersEqual(const uikit::CALayer& lhs, const uikit::CALayer& rhs) {
    // Walked in step without recursion, so no depth of nesting can exhaust the stack; pairs are visited
    // in order and the first unequal pair ends the walk.
    std::vector<std::pair<const uikit::CALayer*, const uikit::CALayer*>> pending{{&lhs, &rhs}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        // A null entry in a sublayer list matches only another null at the same index.
        if (a == nullptr || b == nullptr) {
            if (a != b) return false;
            continue;
        }
        // This runs before the count check below, so a missing list against an empty one already
        // fails here through haveSameSublayerCount.
        if (!areOwnPropertiesEqual(*a, *b)) return false;
        const std::size_t count = sublayerCount(*a);
        if (count != sublayerCount(*b)) return false;
        // Pushed in reverse, so index 0 is popped first and pairs are compared in sublayer order.
        for (std::size_t i = count; i-- > 0;) {
            pending.emplace_back((*a->sublayers())[i].get(), (*b->sublayers())[i].get());
        }
    }
    return true;
}

bool LayerComparator::areOwnPropertiesEqual(const uikit::CALayer& lhs, const uikit::CALayer& rhs) {
    // The sublayer count check comes first, so trees of different shape are rejected before any
    // other property is read.
    return haveSameSublayerCount(lhs, rhs) && lhs.contentsRect == rhs.contentsRect &&
           lhs.contentsCenter == rhs.contentsCenter && areAppearancesEqual(lhs, rhs) &&
           areRenderingFlagsEqual(lhs, rhs) && areGeometriesEqual(lhs, rhs) &&
           lhs.transform == rhs.transform && lhs.zPosition == rhs.zPosition;
}

bool LayerComparator::haveSameSublayerCount(const uikit::CALayer& lhs, const uikit::CALayer& rhs) {
    const auto& a = lhs.sublayers();
    const auto& b = rhs.sublayers();
    if (!a && !b) return true;
    return a && b && a->size() == b->size();
}

bool LayerComparator::areAppearancesEqual(const uikit::CALayer& lhs, const uikit::CALayer& rhs) {
    return colorsMatch(lhs.borderColor, rhs.borderColor) &&
           colorsMatch(lhs.backgroundColor, rhs.backgroundColor) &&
           lhs.contentsGravity == rhs.contentsGravity && lhs.isHidden == rhs.isHidden &&
           lhs.masksToBounds == rhs.masksToBounds && lhs.isDoubleSided == rhs.isDoubleSided &&
           lhs.mask == rhs.mask && lhs.cornerRadius == rhs.cornerRadius &&
           lhs.maskedCorners == rhs.maskedCorners && lhs.borderWidth == rhs.borderWidth;
}

bool LayerComparator::areRenderingFlagsEqual(const uikit::CALayer& lhs, const uikit::CALayer& rhs) {
    return lhs.isOpaque == rhs.isOpaque && lhs.edgeAntialiasingMask == rhs.edgeAntialiasingMask &&
           lhs.isGeometryFlipped == rhs.isGeometryFlipped &&
           lhs.drawsAsynchronously == rhs.drawsAsynchronously && lhs.shouldRasterize == rhs.shouldRasterize &&
           lhs.rasterizationScale == rhs.rasterizationScale;
}

bool LayerComparator::areGeometriesEqual(const uikit::CALayer& lhs, const uikit::CALayer& rhs) {
    return rectsWithinTolerance(lhs.frame(), rhs.frame()) && rectsWithinTolerance(lhs.bounds, rhs.bounds) &&
           lhs.position.x == rhs.position.x && lhs.position.y == rhs.position.y &&
           lhs.zPosition == rhs.zPosition;
}

bool LayerComparator::areSublayerTreesEqual(const uikit::CALayer& lhs, const uikit::CALayer& rhs) {
    const std::size_t count = sublayerCount(lhs);
    if (count != sublayerCount(rhs)) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!areLayersEqual(*(*lhs.sublayers())[i], *(*rhs.sublayers())[i])) return false;
    }
    return true;
}

bool LayerComparator::colorsMatch(const uikit::CGColorRef& lhs, const uikit::CGColorRef& rhs) {
    // Two absent colours match; an absent colour and a present one do not.
    if (!lhs || !rhs) return !lhs && !rhs;
    const auto& a = lhs->components();
    const auto& b = rhs->components();
    // A present colour without a component list never matches, not even another colour without
    // one.
    if (!a || !b) return false;
    // Example: two four-component RGBA lists compare three components and ignore alpha, while a
    // two-component list against a four-component one compares only the first two.
    const std::size_t compared = std::min({a->size(), b->size(), std::size_t{3}});
    return std::equal(a->begin(), a->begin() + static_cast<std::ptrdiff_t>(compared), b->begin());
}

}  // namespace tvm
