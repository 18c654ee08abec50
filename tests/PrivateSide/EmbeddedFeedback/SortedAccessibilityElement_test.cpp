/*
 * Checks that accessibilityOrder sorts recorded elements by priority, highest first and stable
 * among equals. Also checks that publishAccessibilityOrder installs that order on a root view and
 * marks the root modal.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PrivateSide/EmbeddedFeedback/SortedAccessibilityElement.hpp"
#include "platform/uikit/UIView.hpp"

namespace tvm {
namespace {

using Elements = std::vector<std::shared_ptr<objc::Object>>;

std::shared_ptr<uikit::UIView> view() {
    return std::make_shared<uikit::UIView>();
}

TEST(SortedAccessibilityElement, HigherPrioritiesFirstAndTiesKeepTheirOrder) {
    const auto one = view(), three = view(), two = view();
    // Ranks 1, 3 and 2 come out as 3, 2, 1 whatever order they were recorded in.
    EXPECT_EQ(accessibilityOrder({{one, 1}, {three, 3}, {two, 2}}), (Elements{three, two, one}));

    // The dialog's own ranks: dialog 0, close 4, question 3, answers 2 in creation order.
    const auto dialog = view(), close = view(), question = view(), first = view(), second = view(),
               third = view();
    // The dialog body's rank of 0 sends it to the end, after the three equal answers.
    EXPECT_EQ(
        accessibilityOrder({{dialog, 0}, {close, 4}, {question, 3}, {first, 2}, {second, 2}, {third, 2}}),
        (Elements{close, question, first, second, third, dialog}));

    const auto a = view(), b = view(), c = view(), d = view();
    EXPECT_EQ(accessibilityOrder({{a, 2}, {b, 5}, {c, 2}, {d, 2}}), (Elements{b, a, c, d}))
        << "equal priorities stay in insertion order whatever lies between them";

    const auto negative = view(), zero = view();
    // Negative ranks are accepted and sort below zero.
    EXPECT_EQ(accessibilityOrder({{negative, -1}, {zero, 0}}), (Elements{zero, negative}));
}

TEST(SortedAccessibilityElement, PublishingMarksTheRootModalEvenWhenNothingWasRecorded) {
    const auto root = view();
    // An empty list still sets the modal flag and an empty accessibilityElements list rather than
    // none.
    publishAccessibilityOrder(*root, {});
    EXPECT_TRUE(root->accessibilityViewIsModal());
    ASSERT_TRUE(root->accessibilityElements());
    EXPECT_TRUE(root->accessibilityElements()->empty());

    const auto low = view(), high = view();
    const std::vector<SortedAccessibilityElement> recorded{{low, 1}, {high, 9}};
    // Publishing again replaces the earlier empty list.
    publishAccessibilityOrder(*root, recorded);
    EXPECT_EQ(*root->accessibilityElements(), (Elements{high, low}));
    EXPECT_EQ(recorded[0].element, low) << "the screen's own list is not reordered";
}

}  // namespace
}  // namespace tvm
