#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/CATransform3D.hpp"
#include "platform/uikit/CGColor.hpp"
#include "platform/uikit/CGGeometry.hpp"

namespace uikit {

/// Bitmap contents of a layer, as a descriptor: what was drawn, at which size, tinted with what.
struct CGImage {
    std::string name{};
    CGSize size{};
    CGColorRef tint{};
};

/// An immutable path; only its bounding box is modelled.
struct CGPath {
    CGRect boundingBox{};
};

/// Which corners `cornerRadius` rounds (bit set).
enum CACornerMask : std::uint32_t {
    kCALayerMinXMinYCorner = 1U << 0,
    kCALayerMaxXMinYCorner = 1U << 1,
    kCALayerMinXMaxYCorner = 1U << 2,
    kCALayerMaxXMaxYCorner = 1U << 3,
};

/// Which edges are antialiased (bit set).
enum CAEdgeAntialiasingMask : std::uint32_t {
    kCALayerLeftEdge = 1U << 0,
    kCALayerRightEdge = 1U << 1,
    kCALayerBottomEdge = 1U << 2,
    kCALayerTopEdge = 1U << 3,
};

/// A layer of the render tree: plain properties as on the platform, the frame derived from position,
/// bounds, anchor point and transform, and an optional sublayer list (a layer that never had sublayers
/// has none, which is not the same as an empty list). Main thread only, like the views that own layers.
class CALayer : public std::enable_shared_from_this<CALayer> {
public:
    CALayer() = default;
    virtual ~CALayer() = default;
    CALayer(const CALayer&) = delete;
    CALayer& operator=(const CALayer&) = delete;

    // contents
    std::shared_ptr<const CGImage> contents{};
    CGRect contentsRect = CGRect::make(0, 0, 1, 1);
    CGRect contentsCenter = CGRect::make(0, 0, 1, 1);
    // appearance
    std::string contentsGravity = "resize";
    float opacity = 1.0F;
    bool isHidden = false;
    bool masksToBounds = false;
    std::shared_ptr<CALayer> mask{};
    bool isDoubleSided = true;
    CGFloat cornerRadius = 0;
    std::uint32_t maskedCorners =
        kCALayerMinXMinYCorner | kCALayerMaxXMinYCorner | kCALayerMinXMaxYCorner | kCALayerMaxXMaxYCorner;
    CGFloat borderWidth = 0;
    CGColorRef borderColor = CGColor::opaqueBlack();
    CGColorRef backgroundColor{};
    float shadowOpacity = 0;
    CGFloat shadowRadius = 3;
    CGSize shadowOffset{0, -3};
    CGColorRef shadowColor = CGColor::opaqueBlack();
    std::shared_ptr<const CGPath> shadowPath{};
    std::optional<std::map<std::string, std::string>> style{};
    bool allowsEdgeAntialiasing = false;
    bool allowsGroupOpacity = true;
    // filters
    std::optional<std::vector<std::string>> filters{};
    std::optional<std::vector<std::string>> backgroundFilters{};
    std::optional<std::string> compositingFilter{};
    std::string minificationFilter = "linear";
    float minificationFilterBias = 0;
    std::string magnificationFilter = "linear";
    // rendering flags
    bool isOpaque = false;
    std::uint32_t edgeAntialiasingMask =
        kCALayerLeftEdge | kCALayerRightEdge | kCALayerBottomEdge | kCALayerTopEdge;
    bool isGeometryFlipped = false;
    bool drawsAsynchronously = false;
    bool shouldRasterize = false;
    CGFloat rasterizationScale = 1;
    // geometry (the frame is derived, see below)
    CGRect bounds{};
    CGPoint position{};
    CGFloat zPosition = 0;
    CGFloat anchorPointZ = 0;
    CGPoint anchorPoint{0.5, 0.5};
    CGFloat contentsScale = 1;
    // transforms
    CATransform3D transform{};
    CATransform3D sublayerTransform{};

    /// The bounds as placed in the superlayer: around `position`, by `anchorPoint`, through the 2-D part
    /// of `transform` (the bounding box when it rotates or skews).
    CGRect frame() const;
    /// Sets bounds size and position so that the untransformed layer covers `frame`.
    void setFrame(const CGRect& frame);

    const std::optional<std::vector<std::shared_ptr<CALayer>>>& sublayers() const { return sublayers_; }
    /// Replaces the sublayer list (none, empty or filled), detaching the previous sublayers.
    void setSublayers(std::optional<std::vector<std::shared_ptr<CALayer>>> sublayers);
    void addSublayer(const std::shared_ptr<CALayer>& layer);
    void insertSublayer(const std::shared_ptr<CALayer>& layer, std::size_t index);
    /// Leaves the superlayer's list in place, possibly empty.
    void removeFromSuperlayer();
    std::shared_ptr<CALayer> superlayer() const { return superlayer_.lock(); }

    /// The layer as currently shown while an animation runs; none when nothing animates.
    std::shared_ptr<CALayer> presentationLayer() const { return presentationLayer_; }
    /// Test driver: what an animation in flight would show.
    void setPresentationLayer(std::shared_ptr<CALayer> layer) { presentationLayer_ = std::move(layer); }

private:
    std::optional<std::vector<std::shared_ptr<CALayer>>> sublayers_{};
    std::weak_ptr<CALayer> superlayer_{};
    std::shared_ptr<CALayer> presentationLayer_{};
};

}  // namespace uikit
