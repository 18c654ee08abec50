/*
 * Checks that an action sent with no target reaches the current first responder through the shared
 * application, and that the send fails when there is no first responder or no responder in its
 * chain answers the action.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UITextViews.hpp"
#include "platform/uikit/UIView.hpp"

using namespace uikit;

namespace {

// Passes null for the target and for both other arguments, so the application must pick the
// receiver itself; the result tells whether any responder took the action.
bool sendWithoutTarget(const char* action) {
    return UIApplication::shared().sendAction(action, nullptr, nullptr, nullptr);
}

}  // namespace

TEST(UIKitResponderActions, AnActionWithoutTargetGoesToTheFirstResponder) {
    auto container = std::make_shared<UIView>();
    auto field = std::make_shared<UITextField>();
    container->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());

    EXPECT_TRUE(sendWithoutTarget(UIResponder::resignFirstResponderSelector));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(UIResponder::currentFirstResponder(), nullptr);
}

TEST(UIKitResponderActions, WithoutAFirstResponderOrAResponderOfTheActionNothingIsSent) {
    // Relies on the previous test having resigned its field, because the first responder is shared
    // by every test in the process.
    ASSERT_EQ(UIResponder::currentFirstResponder(), nullptr);
    EXPECT_FALSE(sendWithoutTarget(UIResponder::resignFirstResponderSelector));

    auto field = std::make_shared<UITextField>();
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_FALSE(sendWithoutTarget("noSuchAction:")) << "no responder in the chain answers it";
    EXPECT_TRUE(field->isFirstResponder());
    // Resigns so no first responder is left over for later tests.
    field->resignFirstResponder();
}
