#pragma once

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/swiftui/Style.hpp"

namespace swiftui {

/// The size a parent offers a child: a length per dimension, or none (the child's ideal length).
struct ProposedViewSize {
    std::optional<CGFloat> width;
    std::optional<CGFloat> height;

    static ProposedViewSize unspecified() { return {}; }
    static ProposedViewSize exactly(CGSize size) { return {size.width, size.height}; }
    static ProposedViewSize infinity() {
        return {std::numeric_limits<CGFloat>::infinity(), std::numeric_limits<CGFloat>::infinity()};
    }
    CGSize replacingUnspecifiedDimensions(CGSize by = {}) const {
        return CGSize{width.value_or(by.width), height.value_or(by.height)};
    }
    friend bool operator==(const ProposedViewSize&, const ProposedViewSize&) = default;
};

/// A point of a rectangle as fractions of its size (0, 0: top leading).
struct UnitPoint {
    CGFloat x = 0;
    CGFloat y = 0;
    static constexpr UnitPoint topLeading() { return {0, 0}; }
    static constexpr UnitPoint center() { return {0.5, 0.5}; }
    static constexpr UnitPoint top() { return {0.5, 0}; }
    static constexpr UnitPoint bottom() { return {0.5, 1}; }
    friend bool operator==(const UnitPoint&, const UnitPoint&) = default;
};

/// One child of a custom layout, as the layout sees it: it answers its size for a proposal and takes a
/// place. A handle: copies refer to the same child.
class LayoutSubview {
public:
    using Measure = std::function<CGSize(const ProposedViewSize&)>;
    struct Placement {
        CGPoint position;
        UnitPoint anchor;
        ProposedViewSize proposal;
    };

    LayoutSubview(Measure measure, std::shared_ptr<std::optional<Placement>> placement,
                  LayoutDirection layoutDirection = LayoutDirection::leftToRight)
        : measure_(std::move(measure)), placement_(std::move(placement)), layoutDirection_(layoutDirection) {}

    CGSize sizeThatFits(const ProposedViewSize& proposal) const { return measure_(proposal); }
    /// Puts the child so that its `anchor` is at `position` (in the layout's bounds' coordinate space),
    /// sized for `proposal`. An unplaced child sits at the centre of the bounds, at its ideal size.
    void place(CGPoint position, UnitPoint anchor = UnitPoint::topLeading(),
               const ProposedViewSize& proposal = {}) const {
        *placement_ = Placement{position, anchor, proposal};
    }

    /// The layout direction of the environment the child is laid out in.
    LayoutDirection layoutDirection() const { return layoutDirection_; }

private:
    Measure measure_;
    std::shared_ptr<std::optional<Placement>> placement_;
    LayoutDirection layoutDirection_;
};

using LayoutSubviews = std::vector<LayoutSubview>;

/// A custom layout: pure functions of the proposal and the subviews. Immutable and shared.
class Layout {
public:
    virtual ~Layout() = default;
    /// For outlines.
    virtual std::string name() const = 0;
    virtual CGSize sizeThatFits(const ProposedViewSize& proposal, const LayoutSubviews& subviews) const = 0;
    /// Places every subview within `bounds` (the size `sizeThatFits` answered, at the origin).
    virtual void placeSubviews(const CGRect& bounds, const ProposedViewSize& proposal,
                               const LayoutSubviews& subviews) const = 0;
};

}  // namespace swiftui
