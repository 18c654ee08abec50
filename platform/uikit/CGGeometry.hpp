/*
 * Plain geometry values with memberwise equality. Rectangles may have negative sizes: their min
 * and max edges are read so that a negative width or height reaches left or up from the origin.
 */
#pragma once

namespace uikit {

using CGFloat = double;

struct CGPoint {
    CGFloat x = 0;
    CGFloat y = 0;
    friend bool operator==(const CGPoint&, const CGPoint&) = default;
};

struct CGSize {
    CGFloat width = 0;
    CGFloat height = 0;
    friend bool operator==(const CGSize&, const CGSize&) = default;
};

struct CGRect {
    CGPoint origin{};
    CGSize size{};

    static constexpr CGRect make(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
        return CGRect{CGPoint{x, y}, CGSize{width, height}};
    }
    // Example: origin.x 10 with width -4 gives minX 6 and maxX 10.
    CGFloat minX() const { return size.width < 0 ? origin.x + size.width : origin.x; }
    CGFloat minY() const { return size.height < 0 ? origin.y + size.height : origin.y; }
    CGFloat maxX() const { return size.width < 0 ? origin.x : origin.x + size.width; }
    CGFloat maxY() const { return size.height < 0 ? origin.y : origin.y + size.height; }
    /// Half-open on the far edges, as hit testing treats a view's bounds.
    bool contains(CGPoint p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    friend bool operator==(const CGRect&, const CGRect&) = default;
};

}  // namespace uikit
