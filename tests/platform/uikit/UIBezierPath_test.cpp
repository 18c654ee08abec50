/*
 * Tests rounded-rectangle paths from UIBezierPath::roundedRect, and the set operations on
 * UIRectCorner flags. Covered are which corner bits are kept, how they are described, and how the
 * rectangle as given relates to its standardised bounds and its Core Graphics path. Radii are
 * checked to be kept as given except for negative or NaN values.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/uikit/UIBezierPath.hpp"

using namespace uikit;

TEST(UIBezierPathTest, CornersAreKeptAndDescribed) {
    using enum UIRectCorner;
    struct Case {
        UIRectCorner asked;
        UIRectCorner kept;
        std::string described;
    };
    // Descriptions list corners in a fixed order whatever the order asked, print all four as
    // "allCorners" and an empty set as "[]"; in the last case the expected result shows only the
    // bottomLeft bit of 16 | 4 survives.
    const Case cases[] = {
        {topLeft | topRight, topLeft | topRight, "[topLeft, topRight]"},
        {bottomRight | bottomLeft, bottomLeft | bottomRight, "[bottomLeft, bottomRight]"},
        {topRight, topRight, "[topRight]"},
        {allCorners, allCorners, "allCorners"},
        {topLeft | topRight | bottomLeft | bottomRight, allCorners, "allCorners"},
        {UIRectCorner{}, UIRectCorner{}, "[]"},
        {static_cast<UIRectCorner>(16 | 4), bottomLeft, "[bottomLeft]"},  // unknown bits dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.described);
        const auto path = UIBezierPath::roundedRect(CGRect::make(0, 0, 100, 40), c.asked, CGSize{12, 12});
        EXPECT_EQ(path.corners(), c.kept);
        EXPECT_EQ(path.description(), "UIBezierPath(roundedRect: {{0, 0}, {100, 40}}, corners: " +
                                          c.described + ", cornerRadii: {12, 12})");
    }
}

TEST(UIBezierPathTest, CornerSetsCombine) {
    using enum UIRectCorner;
    UIRectCorner top = topLeft;
    top |= topRight;
    // containsCorners is a subset test: true only when every corner in the second set is also in
    // the first.
    EXPECT_TRUE(containsCorners(top, topLeft));
    EXPECT_TRUE(containsCorners(top, topLeft | topRight));
    EXPECT_FALSE(containsCorners(top, topLeft | bottomLeft));
    EXPECT_TRUE(containsCorners(allCorners, top));
    EXPECT_EQ(top & (topRight | bottomRight), topRight);
    // top holds topLeft and topRight, which share no bit with bottomLeft, so the intersection is
    // empty.
    top &= bottomLeft;
    EXPECT_EQ(top, UIRectCorner{});
}

TEST(UIBezierPathTest, GeometryIsTheRectangleAsAskedWithBoundsStandardised) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* label;
        CGRect rect;
        CGSize radii;
        CGRect bounds;
        CGSize keptRadii;
    };
    // In the negative-size case the rectangle is kept as asked while bounds are standardised: x 10
    // + -30 = -20 with width 30, y 20 + -5 = 15 with height 5.
    const Case cases[] = {
        {"plain", CGRect::make(10, 20, 300, 80), {16, 8}, CGRect::make(10, 20, 300, 80), {16, 8}},
        {"negative size", CGRect::make(10, 20, -30, -5), {4, 4}, CGRect::make(-20, 15, 30, 5), {4, 4}},
        {"radii beyond half the sides are kept",
         CGRect::make(0, 0, 10, 10),
         {50, 50},
         CGRect::make(0, 0, 10, 10),
         {50, 50}},
        {"negative and NaN radii read as 0",
         CGRect::make(0, 0, 10, 10),
         {-3, nan},
         CGRect::make(0, 0, 10, 10),
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto path = UIBezierPath::roundedRect(c.rect, UIRectCorner::allCorners, c.radii);
        EXPECT_EQ(path.rect(), c.rect);
        EXPECT_EQ(path.bounds(), c.bounds);
        EXPECT_EQ(path.cornerRadii(), c.keptRadii);
        ASSERT_NE(path.cgPath(), nullptr);
        // The backing path's bounding box equals the standardised bounds, not the rectangle as
        // asked.
        EXPECT_EQ(path.cgPath()->boundingBox, c.bounds);
    }
    // Coordinates are printed without trailing zeros, so 2 prints as 2 and 3.25 as 3.25.
    EXPECT_EQ(
        UIBezierPath::roundedRect(CGRect::make(1.5, 2, 3.25, 4), UIRectCorner::topLeft, {0.5, 0.5})
            .description(),
        "UIBezierPath(roundedRect: {{1.5, 2}, {3.25, 4}}, corners: [topLeft], cornerRadii: {0.5, 0.5})");
}
