/*
 * Implements the layer's derived frame and its sublayer tree. `frame` maps the four corners of the
 * bounds, placed around the anchor point, through the 2-D entries of the transform, and takes
 * their bounding box around `position`. `setFrame` writes the bounds size and position back and
 * ignores the transform. The sublayer operations keep each child's weak superlayer link in step
 * with the parent's list: a layer is taken out of its previous parent before another parent lists
 * it.
 */
#include "platform/uikit/CALayer.hpp"

#include <algorithm>
#include <array>

namespace uikit {

CGRect CALayer::frame() const {
    const CGFloat width = bounds.size.width;
    const CGFloat height = bounds.size.height;
    // The bounds' corners relative to the anchor point, through the 2-D part of the transform.
    const CGFloat left = -anchorPoint.x * width;
    // Example: anchor (0.5, 0.5) and bounds 100x40 give corners from (-50, -20) to (50, 20). With
    // an identity transform and position (200, 100), the frame is (150, 80, 100, 40).
    const CGFloat top = -anchorPoint.y * height;
    const std::array<CGPoint, 4> corners{CGPoint{left, top}, CGPoint{left + width, top},
                                         CGPoint{left, top + height}, CGPoint{left + width, top + height}};
    CGFloat minX = 0, minY = 0, maxX = 0, maxY = 0;
    // The first corner seeds both min and max, so the zero initial values never stretch the box.
    bool first = true;
    for (const CGPoint& c : corners) {
        const CGFloat x = c.x * transform.m11 + c.y * transform.m21 + transform.m41;
        const CGFloat y = c.x * transform.m12 + c.y * transform.m22 + transform.m42;
        if (first) {
            minX = maxX = x;
            minY = maxY = y;
            first = false;
        } else {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    return CGRect::make(position.x + minX, position.y + minY, maxX - minX, maxY - minY);
}

void CALayer::setFrame(const CGRect& frame) {
    bounds.size = frame.size;
    position = CGPoint{frame.origin.x + anchorPoint.x * frame.size.width,
                       frame.origin.y + anchorPoint.y * frame.size.height};
}

void CALayer::setSublayers(std::optional<std::vector<std::shared_ptr<CALayer>>> sublayers) {
    if (sublayers_) {
        // Old children lose their back link first. Layers kept in the new list get it back below,
        // and their cleared link keeps the next check from removing them.
        for (const auto& old : *sublayers_) old->superlayer_.reset();
    }
    sublayers_ = std::move(sublayers);
    if (sublayers_) {
        for (const auto& layer : *sublayers_) {
            // A layer still listed under another parent is erased from there, so it never sits in
            // two lists.
            if (auto previous = layer->superlayer(); previous && previous.get() != this) {
                layer->removeFromSuperlayer();
            }
            layer->superlayer_ = weak_from_this();
        }
    }
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) {
    insertSublayer(layer, sublayers_ ? sublayers_->size() : 0);
}

void CALayer::insertSublayer(const std::shared_ptr<CALayer>& layer, std::size_t index) {
    if (!layer || layer.get() == this) return;
    // Removing first also covers re-inserting into this same layer: the old entry is gone before
    // `index` is used, so the index counts the list without it.
    layer->removeFromSuperlayer();
    if (!sublayers_) sublayers_.emplace();
    // An index past the end becomes an append.
    index = std::min(index, sublayers_->size());
    sublayers_->insert(sublayers_->begin() + static_cast<std::ptrdiff_t>(index), layer);
    layer->superlayer_ = weak_from_this();
}

void CALayer::removeFromSuperlayer() {
    const auto parent = superlayer_.lock();
    // The link is cleared even when the parent is already gone or has no list.
    superlayer_.reset();
    if (!parent || !parent->sublayers_) return;
    std::erase_if(*parent->sublayers_, [this](const auto& layer) { return layer.get() == this; });
}

}  // namespace uikit
