/*
 * Tests makeLayerSnapshot, which copies a view's layer tree into new layers, and the masking
 * decision it relies on. Each call passes the view, whether to mask, whether to prefer
 * presentation layers, and extra classes to mask. The tests check that every property is copied
 * while referenced objects stay shared, that the walk follows subviews rather than raw sublayers,
 * and that presentation layers are used only on request. They also check that symbol and template
 * images are tinted and that masked views become grey rounded rectangles. shouldMask and
 * nearestViewController are checked on the same views.
 */
#include "PrivateSide/Core/Detectors/ViewAnalysis/LayerSnapshot.hpp"

#include <gtest/gtest.h>

#include "platform/swiftui/UIHostingController.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "support/ViewTree.hpp"

namespace {

using tvm::makeLayerSnapshot;
using tvmtest::ViewTree;
using uikit::CGColor;
using uikit::CGRect;

/// A view whose runtime class carries `name`, as the system's private classes do.
class NamedView : public uikit::UIView {
public:
    explicit NamedView(const char* name)
        : uikit::UIView(objc::classNamed(name, uikit::UIView::classObject())) {}
};

// Lets a class name alone decide whether an image view is masked.
class NamedImageView : public uikit::UIImageView {
public:
    explicit NamedImageView(const char* name)
        : uikit::UIImageView(objc::classNamed(name, uikit::UIImageView::classObject())) {}
};

// Every field is set away from its default, so a field left uncopied would fail its check.
// EXPECT_EQ on shared pointers compares addresses, so contents, mask, colours and shadow path must
// be the very same objects, while the layer itself must be a new one.
TEST(LayerSnapshot, CopiesEveryPropertyAndSharesObjects) {
    uikit::UIView view(CGRect::make(5, 6, 70, 80));
    auto& s = *view.layer();
    s.contents = std::make_shared<const uikit::CGImage>(uikit::CGImage{"pic", {2, 2}, nullptr});
    s.contentsRect = CGRect::make(0.1, 0.2, 0.3, 0.4);
    s.contentsCenter = CGRect::make(0.2, 0.2, 0.5, 0.5);
    s.contentsGravity = "center";
    s.opacity = 0.4F;
    s.isHidden = true;
    s.masksToBounds = true;
    s.mask = std::make_shared<uikit::CALayer>();
    s.isDoubleSided = false;
    s.cornerRadius = 7;
    s.maskedCorners = uikit::kCALayerMinXMinYCorner;
    s.borderWidth = 2;
    s.borderColor = CGColor::rgb(0.1, 0.2, 0.3);
    s.backgroundColor = CGColor::rgb(0.4, 0.5, 0.6);
    s.shadowOpacity = 0.6F;
    s.shadowRadius = 9;
    s.shadowOffset = {1, 2};
    s.shadowColor = CGColor::rgb(0.7, 0.8, 0.9);
    s.shadowPath = std::make_shared<const uikit::CGPath>();
    s.style = std::map<std::string, std::string>{{"k", "v"}};
    s.allowsEdgeAntialiasing = true;
    s.allowsGroupOpacity = false;
    s.filters = std::vector<std::string>{"blur"};
    s.backgroundFilters = std::vector<std::string>{"vibrancy"};
    s.compositingFilter = "multiply";
    s.minificationFilter = "nearest";
    s.minificationFilterBias = 0.5F;
    s.magnificationFilter = "trilinear";
    s.isOpaque = true;
    s.edgeAntialiasingMask = uikit::kCALayerTopEdge;
    s.isGeometryFlipped = true;
    s.drawsAsynchronously = true;
    s.shouldRasterize = true;
    s.rasterizationScale = 3;
    s.zPosition = 4;
    s.anchorPointZ = 5;
    s.anchorPoint = {0.25, 0.75};
    s.contentsScale = 2;
    s.transform = uikit::CATransform3D::translation(1, 2, 3);
    s.sublayerTransform = uikit::CATransform3D::scale(2, 2, 1);

    // The arguments are: no masking, presentation layers preferred, no extra classes.
    const auto c = makeLayerSnapshot(view, false, true, {});
    ASSERT_NE(c.get(), &s);
    EXPECT_EQ(c->contents, s.contents);
    EXPECT_EQ(c->contentsRect, s.contentsRect);
    EXPECT_EQ(c->contentsCenter, s.contentsCenter);
    EXPECT_EQ(c->contentsGravity, s.contentsGravity);
    EXPECT_EQ(c->opacity, s.opacity);
    EXPECT_EQ(c->isHidden, s.isHidden);
    EXPECT_EQ(c->masksToBounds, s.masksToBounds);
    EXPECT_EQ(c->mask, s.mask);
    EXPECT_EQ(c->isDoubleSided, s.isDoubleSided);
    EXPECT_EQ(c->cornerRadius, s.cornerRadius);
    EXPECT_EQ(c->maskedCorners, s.maskedCorners);
    EXPECT_EQ(c->borderWidth, s.borderWidth);
    EXPECT_EQ(c->borderColor, s.borderColor);
    EXPECT_EQ(c->backgroundColor, s.backgroundColor);
    EXPECT_EQ(c->shadowOpacity, s.shadowOpacity);
    EXPECT_EQ(c->shadowRadius, s.shadowRadius);
    EXPECT_EQ(c->shadowOffset, s.shadowOffset);
    EXPECT_EQ(c->shadowColor, s.shadowColor);
    EXPECT_EQ(c->shadowPath, s.shadowPath);
    EXPECT_EQ(c->style, s.style);
    EXPECT_EQ(c->allowsEdgeAntialiasing, s.allowsEdgeAntialiasing);
    EXPECT_EQ(c->allowsGroupOpacity, s.allowsGroupOpacity);
    EXPECT_EQ(c->filters, s.filters);
    EXPECT_EQ(c->backgroundFilters, s.backgroundFilters);
    EXPECT_EQ(c->compositingFilter, s.compositingFilter);
    EXPECT_EQ(c->minificationFilter, s.minificationFilter);
    EXPECT_EQ(c->minificationFilterBias, s.minificationFilterBias);
    EXPECT_EQ(c->magnificationFilter, s.magnificationFilter);
    EXPECT_EQ(c->isOpaque, s.isOpaque);
    EXPECT_EQ(c->edgeAntialiasingMask, s.edgeAntialiasingMask);
    EXPECT_EQ(c->isGeometryFlipped, s.isGeometryFlipped);
    EXPECT_EQ(c->drawsAsynchronously, s.drawsAsynchronously);
    EXPECT_EQ(c->shouldRasterize, s.shouldRasterize);
    EXPECT_EQ(c->rasterizationScale, s.rasterizationScale);
    EXPECT_EQ(c->frame(), s.frame());
    EXPECT_EQ(c->bounds, s.bounds);
    EXPECT_EQ(c->position, s.position);
    EXPECT_EQ(c->zPosition, s.zPosition);
    EXPECT_EQ(c->anchorPointZ, s.anchorPointZ);
    EXPECT_EQ(c->anchorPoint, s.anchorPoint);
    EXPECT_EQ(c->contentsScale, s.contentsScale);
    EXPECT_EQ(c->transform, s.transform);
    EXPECT_EQ(c->sublayerTransform, s.sublayerTransform);
    // The view has no subviews, so the copy has no sublayer list at all rather than an empty one.
    EXPECT_FALSE(c->sublayers().has_value());
}

// The copy follows the view hierarchy. The container's source layer has four sublayers, but its
// copy has only the three that belong to subviews, in subview order.
TEST(LayerSnapshot, FollowsTheSubviewsInOrderAndSkipsForeignSublayers) {
    ViewTree tree;
    // A layer that belongs to no view is not part of the copy.
    auto foreign = std::make_shared<uikit::CALayer>();
    foreign->backgroundColor = CGColor::rgb(0, 1, 0);
    tree.container->layer()->addSublayer(foreign);

    const auto root = makeLayerSnapshot(*tree.window, false, false, {});
    ASSERT_TRUE(root->sublayers());
    ASSERT_EQ(root->sublayers()->size(), 1U);
    const auto& container = root->sublayers()->front();
    // These are the child, the image view and the label, identified by position or by shared
    // contents.
    ASSERT_EQ(container->sublayers()->size(), 3U);
    EXPECT_EQ(container->sublayers()->at(0)->position, tree.child->center());
    EXPECT_EQ(container->sublayers()->at(1)->contents, tree.imageView->layer()->contents);
    EXPECT_EQ(container->sublayers()->at(2)->position, tree.label->center());
    // The child keeps its one subview. The label has none, so its list is absent rather than
    // empty.
    EXPECT_EQ(container->sublayers()->at(0)->sublayers()->size(), 1U);
    EXPECT_FALSE(container->sublayers()->at(2)->sublayers().has_value());
    // Each copy is linked to its copied parent, not to the source layer.
    EXPECT_EQ(container->superlayer(), root);
    // The source tree is untouched.
    EXPECT_EQ(tree.container->layer()->sublayers()->size(), 4U);
    EXPECT_EQ(tree.container->layer()->superlayer(), tree.window->layer());
}

TEST(LayerSnapshot, PrefersThePresentationLayerOnlyWhenAsked) {
    uikit::UIView view(CGRect::make(0, 0, 10, 10));
    auto presented = std::make_shared<uikit::CALayer>();
    presented->setFrame(CGRect::make(50, 60, 10, 10));
    view.layer()->setPresentationLayer(presented);

    // With the third argument true, the presented layer's position is copied; with false, the
    // model layer's position is copied.
    EXPECT_EQ(makeLayerSnapshot(view, false, true, {})->position, presented->position);
    EXPECT_EQ(makeLayerSnapshot(view, false, false, {})->position, view.layer()->position);
}

// Symbols are tinted even when drawn as original; other images are tinted only when rendered as
// template. A tinted copy is a new image with the same name and size and the view's tint colour.
// An untinted copy shares the source contents.
TEST(LayerSnapshot, TintsSymbolAndTemplateImagesOnly) {
    using Mode = uikit::UIImage::RenderingMode;
    struct Case {
        const char* name;
        bool symbol;
        Mode mode;
        bool tinted;
    };
    const Case cases[] = {
        {"symbol", true, Mode::automatic, true},
        {"symbol drawn as is", true, Mode::alwaysOriginal, true},
        {"template", false, Mode::alwaysTemplate, true},
        {"plain image", false, Mode::automatic, false},
        {"original image", false, Mode::alwaysOriginal, false},
    };
    const auto tint = CGColor::rgb(0.2, 0.4, 0.6);
    for (const auto& c : cases) {
        auto imageView = std::make_shared<uikit::UIImageView>(
            std::make_shared<const uikit::UIImage>("star", uikit::CGSize{24, 12}, c.symbol, c.mode));
        imageView->setTintColor(tint);
        const auto snapshot = makeLayerSnapshot(*imageView, false, true, {});
        ASSERT_TRUE(snapshot->contents) << c.name;
        if (c.tinted) {
            EXPECT_NE(snapshot->contents, imageView->layer()->contents) << c.name;
            EXPECT_EQ(snapshot->contents->name, "star") << c.name;
            EXPECT_EQ(snapshot->contents->size, (uikit::CGSize{24, 12})) << c.name;
            EXPECT_EQ(snapshot->contents->tint, tint) << c.name;
        } else {
            EXPECT_EQ(snapshot->contents, imageView->layer()->contents) << c.name;
        }
    }
    // No image: the copied contents stay.
    uikit::UIImageView empty;
    empty.layer()->contents = std::make_shared<const uikit::CGImage>();
    EXPECT_EQ(makeLayerSnapshot(empty, false, true, {})->contents, empty.layer()->contents);
}

// With masking on, a label loses its text contents and its subviews. It keeps only its frame and
// is drawn as a grey rectangle with corner radius 4.
TEST(LayerSnapshot, MaskedLabelBecomesAGreyRoundedRectangle) {
    auto label = std::make_shared<uikit::UILabel>(CGRect::make(10, 20, 100, 30));
    label->setText("secret");
    label->setBackgroundColor(CGColor::rgb(1, 1, 1));
    label->layer()->contents = std::make_shared<const uikit::CGImage>();
    label->addSubview(std::make_shared<uikit::UIView>(CGRect::make(0, 0, 5, 5)));

    const auto masked = makeLayerSnapshot(*label, true, true, {});
    ASSERT_TRUE(masked->backgroundColor);
    // This compares pointers, so the copy must use the very colour object that snapshotMaskColor
    // returns.
    EXPECT_EQ(masked->backgroundColor, tvm::snapshotMaskColor());
    // The grey is 188 of 255 in each channel and fully opaque; the next line pins that ratio to
    // its decimal value.
    EXPECT_EQ(masked->backgroundColor->components(),
              (std::vector<double>{188.0 / 255.0, 188.0 / 255.0, 188.0 / 255.0, 1.0}));
    EXPECT_DOUBLE_EQ(188.0 / 255.0, 0.7372549019607844);
    EXPECT_EQ(masked->cornerRadius, 4.0);
    EXPECT_FALSE(masked->sublayers().has_value());
    EXPECT_EQ(masked->frame(), label->frame());
    EXPECT_EQ(masked->contents, nullptr);

    // Masking off: the label is copied as it is.
    const auto plain = makeLayerSnapshot(*label, false, true, {});
    EXPECT_EQ(plain->backgroundColor, label->backgroundColor());
    EXPECT_EQ(plain->sublayers()->size(), 1U);
}

// Labels, text fields, text views and image views are masked by kind. A shadow image view of the
// system's private bar background class is exempt, but a public class with Shadow in its name is
// not. Alert action views and views whose class starts with the interface action prefix are
// masked; the prefix must begin the name, as the X-prefixed miss shows. Views inside a hosting
// controller are masked, while views under a plain controller are not. Buttons are masked only
// when listed as an additional class.
TEST(LayerSnapshot, MaskingRule) {
    auto hosting = std::make_shared<swiftui::UIHostingController>();
    auto hosted = std::make_shared<uikit::UIView>();
    hosting->view()->addSubview(hosted);
    auto plainController = std::make_shared<uikit::UIViewController>();
    auto inPlainController = std::make_shared<uikit::UIView>();
    plainController->view()->addSubview(inPlainController);
    auto button = std::make_shared<uikit::UIButton>();

    struct Case {
        const char* name;
        std::shared_ptr<uikit::UIView> view;
        bool masked;
    };
    const Case cases[] = {
        {"label", std::make_shared<uikit::UILabel>(), true},
        {"text field", std::make_shared<uikit::UITextField>(), true},
        {"text view", std::make_shared<uikit::UITextView>(), true},
        {"image view", std::make_shared<uikit::UIImageView>(), true},
        {"system shadow image view", std::make_shared<NamedImageView>("_UIBarBackgroundShadowView"), false},
        {"image view named like a shadow but public", std::make_shared<NamedImageView>("MyShadowView"), true},
        {"alert action view", std::make_shared<NamedView>("_UIAlertControllerActionView"), true},
        {"interface action view",
         std::make_shared<NamedView>("_UIInterfaceActionCustomViewRepresentationView"), true},
        {"near miss of the interface action prefix", std::make_shared<NamedView>("X_UIInterfaceAction"),
         false},
        {"view of a hosting controller", hosting->view(), true},
        {"view inside a hosting controller", hosted, true},
        {"view inside a plain controller", inPlainController, false},
        {"plain view", std::make_shared<uikit::UIView>(), false},
        {"button, an additional class", button, true},
    };
    // Only the button row depends on this list. Without it, the button is not masked, as the check
    // after the loop shows.
    const objc::Class* additional[] = {&uikit::UIButton::classObject()};
    for (const auto& c : cases) {
        EXPECT_EQ(tvm::shouldMask(*c.view, additional), c.masked) << c.name;
        // Masked views must also come out of makeLayerSnapshot with the mask colour, so both entry
        // points agree.
        if (c.masked) {
            EXPECT_EQ(makeLayerSnapshot(*c.view, true, true, additional)->backgroundColor,
                      tvm::snapshotMaskColor())
                << c.name;
        }
    }
    EXPECT_FALSE(tvm::shouldMask(*button, {}));
    // From a subview of the hosting controller's view the lookup finds that controller; a free
    // view belongs to none and gives null.
    EXPECT_EQ(tvm::nearestViewController(*hosted), hosting);
    EXPECT_EQ(tvm::nearestViewController(*std::make_shared<uikit::UIView>()), nullptr);
}

}  // namespace
