/*
 * Pins down what LayerComparator treats as a visible change between two layer trees. Each mutation
 * is applied to a fresh ViewTree between two snapshots, and the verdict of areLayersEqual must
 * match the table. The remaining tests isolate the edge cases behind those verdicts: NaN geometry,
 * presentation layers of animating views, a missing versus an empty sublayer list, and colours
 * that match on their first three components.
 */
#include "PrivateSide/Core/Detectors/ViewAnalysis/LayerComparator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "support/ViewTree.hpp"

namespace {

using tvm::LayerComparator;
using tvmtest::ViewTree;
using uikit::CGColor;
using uikit::CGRect;

// One row of the table: a label for failure output, the change to apply, and whether the two
// snapshots should still compare equal.
struct Mutation {
    const char* name;
    std::function<void(ViewTree&)> mutate;
    bool equal;
};

void resizeChild(ViewTree& tree, double dw, double dh) {
    // Keeps the position (the centre): only the bounds change.
    auto bounds = tree.child->bounds();
    bounds.size.width += dw;
    bounds.size.height += dh;
    tree.child->setBounds(bounds);
}

// Read together, the rows give the rules. Positions must match exactly. A size may drift by less
// than 5 points in width or height, so 4.99 passes and 5.0 fails. Colours count only in their
// first three components. Opacity, image contents, shadow, filters and label text are ignored.
// Sublayer count, hidden state, border, corner radius, contents rectangle, mask, rasterizing,
// transform and z position all count. The grandchild's move shows the comparison recurses.
TEST(LayerComparator, MutationsOfAViewTreeCompareAsExpected) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const Mutation mutations[] = {
        {"nothing", [](ViewTree&) {}, true},
        {"move by half a point",
         [](ViewTree& t) {
             t.child->setCenter({t.child->center().x + 0.5, t.child->center().y});
         },
         false},
        {"move the grandchild",
         [](ViewTree& t) {
             t.grandchild->setCenter({t.grandchild->center().x, t.grandchild->center().y - 3});
         },
         false},
        {"grow width by 4.9", [](ViewTree& t) { resizeChild(t, 4.9, 0); }, true},
        {"shrink both by 4.99", [](ViewTree& t) { resizeChild(t, -4.99, -4.99); }, true},
        {"grow width by 5.0", [](ViewTree& t) { resizeChild(t, 5.0, 0); }, false},
        {"grow height by 6", [](ViewTree& t) { resizeChild(t, 0, 6); }, false},
        {"add a subview", [](ViewTree& t) { t.grandchild->addSubview(std::make_shared<uikit::UIView>()); },
         false},
        {"remove the only subview", [](ViewTree& t) { t.grandchild->removeFromSuperview(); }, false},
        {"remove the label", [](ViewTree& t) { t.label->removeFromSuperview(); }, false},
        {"hide", [](ViewTree& t) { t.child->setHidden(true); }, false},
        {"background colour", [](ViewTree& t) { t.child->setBackgroundColor(CGColor::rgb(0, 1, 0, 1)); },
         false},
        {"background colour removed", [](ViewTree& t) { t.child->setBackgroundColor(nullptr); }, false},
        {"background alpha only",
         [](ViewTree& t) { t.child->setBackgroundColor(CGColor::rgb(0, 0, 1, 0.2)); }, true},
        {"border colour", [](ViewTree& t) { t.child->layer()->borderColor = CGColor::rgb(1, 1, 1, 1); },
         false},
        {"border alpha only", [](ViewTree& t) { t.child->layer()->borderColor = CGColor::rgb(0, 0, 0, 0.5); },
         true},
        {"border width", [](ViewTree& t) { t.child->layer()->borderWidth = 2; }, false},
        {"corner radius", [](ViewTree& t) { t.child->layer()->cornerRadius = 3; }, false},
        {"contents rectangle",
         [](ViewTree& t) { t.child->layer()->contentsRect = CGRect::make(0, 0, 0.5, 1); }, false},
        {"mask layer replaced",
         [](ViewTree& t) { t.child->layer()->mask = std::make_shared<uikit::CALayer>(); }, false},
        {"rasterized", [](ViewTree& t) { t.child->layer()->shouldRasterize = true; }, false},
        {"slight transform",
         [](ViewTree& t) { t.child->layer()->transform = uikit::CATransform3D::scale(1.01, 1, 1); }, false},
        {"z position", [](ViewTree& t) { t.child->layer()->zPosition = 1; }, false},
        {"opacity", [](ViewTree& t) { t.child->setAlpha(0.3); }, true},
        {"image only",
         [](ViewTree& t) {
             t.imageView->setImage(std::make_shared<const uikit::UIImage>("other", uikit::CGSize{40, 40}));
         },
         true},
        {"shadow and filters",
         [](ViewTree& t) {
             t.child->layer()->shadowOpacity = 0.5;
             t.child->layer()->filters = std::vector<std::string>{"blur"};
         },
         true},
        {"label text (not a layer matter)", [](ViewTree& t) { t.label->setText("Bye"); }, true},
        {"NaN position",
         [](ViewTree& t) {
             t.child->setCenter({nan, t.child->center().y});
         },
         false},
        {"NaN width", [](ViewTree& t) { resizeChild(t, nan, 0); }, false},
    };
    // A new tree per row keeps one mutation from leaking into the next, and the first snapshot is
    // taken before the mutation runs.
    for (const auto& m : mutations) {
        ViewTree tree;
        const auto before = tree.snapshot();
        m.mutate(tree);
        const auto after = tree.snapshot();
        EXPECT_EQ(LayerComparator::areLayersEqual(*before, *after), m.equal) << m.name;
    }
}

// NaN never equals anything, so a snapshot compared with itself fails, both in the full comparison
// and in the geometry check of a nested layer.
TEST(LayerComparator, NotANumberIsUnequalEvenToItself) {
    ViewTree tree;
    tree.child->setBounds(CGRect::make(0, 0, std::nan(""), 50));
    const auto snapshot = tree.snapshot();
    EXPECT_FALSE(LayerComparator::areLayersEqual(*snapshot, *snapshot));
    EXPECT_FALSE(LayerComparator::areGeometriesEqual(*snapshot->sublayers()->at(0)->sublayers()->at(0),
                                                     *snapshot->sublayers()->at(0)->sublayers()->at(0)));
}

// The comparison uses the presentation layer when one is set. After the model jumps to 500,500,
// the on-screen frame is unchanged and the trees still match. A one-point move of the presented
// layer makes them differ.
TEST(LayerComparator, AnimatingViewsAreComparedAsPresented) {
    ViewTree tree;
    auto presented = std::make_shared<uikit::CALayer>();
    presented->setFrame(CGRect::make(200, 200, 50, 50));
    tree.child->layer()->setPresentationLayer(presented);
    const auto before = tree.snapshot();

    // The model jumps to the animation's end; what is on screen has not moved.
    tree.child->setCenter({500, 500});
    EXPECT_TRUE(LayerComparator::areLayersEqual(*before, *tree.snapshot()));

    presented->position.x += 1;
    EXPECT_FALSE(LayerComparator::areLayersEqual(*before, *tree.snapshot()));
}

// Sublayers are optional. Two layers with no list agree on count, but no list and an empty list do
// not, and areLayersEqual follows that count check.
TEST(LayerComparator, AMissingSublayerListDiffersFromAnEmptyOne) {
    uikit::CALayer none;
    const auto empty = std::make_shared<uikit::CALayer>();
    empty->setSublayers(std::vector<std::shared_ptr<uikit::CALayer>>{});
    uikit::CALayer alsoNone;

    EXPECT_TRUE(LayerComparator::haveSameSublayerCount(none, alsoNone));
    EXPECT_FALSE(LayerComparator::haveSameSublayerCount(none, *empty));
    EXPECT_FALSE(LayerComparator::areLayersEqual(none, *empty));
    // The walk over the children reads both as empty.
    EXPECT_TRUE(LayerComparator::areSublayerTreesEqual(none, *empty));
}

// Only the first three components are compared, and only up to the length of the shorter list. For
// example, gray(1, 0) holds 1 and 0, which match red's first two components, 1 and 0, while
// gray(0.5, 0) fails on 0.5 against 1. A pattern colour has no component list and does not match
// red. An empty list matches anything, and a NaN component never matches.
TEST(LayerComparator, ColoursMatchOnTheirFirstThreeComponents) {
    const auto red = CGColor::rgb(1, 0, 0, 1);
    const auto pattern = std::make_shared<const CGColor>("kCGColorSpacePattern", std::nullopt);
    const auto noComponents = std::make_shared<const CGColor>("kCGColorSpaceSRGB", std::vector<double>{});
    struct Case {
        const char* name;
        uikit::CGColorRef lhs, rhs;
        bool match;
    };
    const Case cases[] = {
        {"both absent", nullptr, nullptr, true},
        {"one absent", red, nullptr, false},
        {"other absent", nullptr, red, false},
        {"same components", red, CGColor::rgb(1, 0, 0, 1), true},
        {"alpha differs", red, CGColor::rgb(1, 0, 0, 0), true},
        {"blue differs", red, CGColor::rgb(1, 0, 0.01, 1), false},
        {"pattern colour", red, pattern, false},
        {"no components match anything", red, noComponents, true},
        {"shorter list compared as far as it goes", CGColor::gray(1, 0), red, true},
        {"shorter list differing", CGColor::gray(0.5, 0), red, false},
        {"NaN component", CGColor::rgb(std::nan(""), 0, 0), CGColor::rgb(std::nan(""), 0, 0), false},
    };
    for (const auto& c : cases) EXPECT_EQ(LayerComparator::colorsMatch(c.lhs, c.rhs), c.match) << c.name;
}

}  // namespace
