/*
 * Checks that ScrollViewHelper puts a scroll view inside the given container and a content view
 * inside that scroll view. It also exposes a top anchor that callers advance as they stack views.
 * The content view then grows to the stacked height and scrolls once that height exceeds the
 * container.
 */
#include "PrivateSide/EmbeddedFeedback/ScrollViewHelper.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "platform/uikit/NSLayoutConstraint.hpp"
#include "platform/uikit/UIScrollView.hpp"
#include "platform/uikit/UIView.hpp"

namespace {

using namespace uikit;

// The height is pinned by a constraint with autoresizing turned off, so Auto Layout alone sizes
// the view.
std::shared_ptr<UIView> component(CGFloat height) {
    auto view = std::make_shared<UIView>();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->heightAnchor().constraint(height)->setActive(true);
    return view;
}

TEST(ScrollViewHelperTest, FillsTheContainerAndStacksBelowTheMovingAnchor) {
    auto screen = std::make_shared<UIView>(CGRect::make(0, 0, 390, 800));
    auto container = std::make_shared<UIView>(CGRect::make(0, 50, 390, 300));
    screen->addSubview(container);

    tvm::ScrollViewHelper helper(container);
    ASSERT_EQ(container->subviews().size(), 1U);
    EXPECT_EQ(container->subviews().front(), helper.scrollView);
    ASSERT_EQ(helper.scrollView->subviews().size(), 1U);
    EXPECT_EQ(helper.scrollView->subviews().front(), helper.contentView);
    EXPECT_FALSE(helper.scrollView->translatesAutoresizingMaskIntoConstraints());
    EXPECT_FALSE(helper.contentView->translatesAutoresizingMaskIntoConstraints());
    ASSERT_TRUE(helper.currentTopAnchor);
    EXPECT_EQ(helper.currentTopAnchor->item(), helper.contentView);
    EXPECT_EQ(helper.currentTopAnchor->attribute(), NSLayoutAttribute::top);

    // Two components stacked the way the follow-up card stacks them: more than the container holds.
    const auto first = component(200);
    const auto second = component(250);
    for (const auto& view : {first, second}) {
        helper.contentView->addSubview(view);
        NSLayoutConstraint::activate({
            view->leftAnchor().constraint(helper.contentView->leftAnchor(), 20),
            view->rightAnchor().constraint(helper.contentView->rightAnchor(), -20),
            view->topAnchor().constraint(*helper.currentTopAnchor, 10),
        });
        // Advancing the anchor places the next view under this one; without it both views would
        // start at 10.
        helper.currentTopAnchor = view->bottomAnchor();
    }
    // Closing the stack to the content view's bottom gives that view a height: 10 + 200 + 10 + 250
    // + 10 = 480.
    second->bottomAnchor().constraint(helper.contentView->bottomAnchor(), -10)->setActive(true);
    screen->layoutIfNeeded();

    // The scroll view fills the 390 by 300 container at the container's own origin, not at its
    // offset of 50 in the screen.
    EXPECT_EQ(helper.scrollView->frame(), CGRect::make(0, 0, 390, 300));
    EXPECT_EQ(first->frame(), CGRect::make(20, 10, 350, 200));
    EXPECT_EQ(second->frame(), CGRect::make(20, 220, 350, 250));
    // The content is as wide as the container and as high as what was stacked: it scrolls vertically.
    EXPECT_EQ(helper.contentView->frame(), CGRect::make(0, 0, 390, 480));
    // A 480 content height against a 300-high frame is what makes it scroll.
    EXPECT_EQ(helper.scrollView->contentSize(), (CGSize{390, 480}));
}

}  // namespace
