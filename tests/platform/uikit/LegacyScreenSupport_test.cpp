/*
 * Tests several small pieces of shared platform state: status bar managers installed per window
 * scene, a process-wide status bar orientation, a recorder of accessibility focus and posted
 * notifications, the scheme list that decides which URLs can be opened, and a stack view's
 * arranged subviews. The status bar, accessibility and URL state is held statically, not by the
 * objects a test creates, so these tests reset it or set it back when they need a known start or
 * leave a default for later tests.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/URL.hpp"
#include "platform/uikit/UIAccessibilityNotifications.hpp"
#include "platform/uikit/UIApplicationURLOpening.hpp"
#include "platform/uikit/UIStackView.hpp"
#include "platform/uikit/UIStatusBarManager.hpp"
#include "platform/uikit/UIWindowScene.hpp"

using namespace uikit;

TEST(UIStatusBarManager, BelongsToTheSceneItWasInstalledForUntilReplacedOrTheSceneGoes) {
    auto scene = std::make_shared<UIWindowScene>();
    auto other = std::make_shared<UIWindowScene>();
    // A scene starts with no manager; `of` answers null rather than creating one.
    EXPECT_EQ(UIStatusBarManager::of(*scene), nullptr);

    auto manager = std::make_shared<UIStatusBarManager>();
    manager->setStatusBarFrame(CGRect::make(0, 0, 390, 47));
    UIStatusBarManager::install(scene, manager);
    // Compares shared pointers, so `of` must hand back the installed object itself.
    EXPECT_EQ(UIStatusBarManager::of(*scene), manager);
    EXPECT_EQ(UIStatusBarManager::of(*other), nullptr);
    EXPECT_EQ(UIStatusBarManager::of(*scene)->statusBarFrame().size.height, 47);

    auto replacement = std::make_shared<UIStatusBarManager>();
    UIStatusBarManager::install(scene, replacement);
    EXPECT_EQ(UIStatusBarManager::of(*scene), replacement);
    // Installing null removes the scene's manager instead of storing an empty entry.
    UIStatusBarManager::install(scene, nullptr);
    EXPECT_EQ(UIStatusBarManager::of(*scene), nullptr);

    // A scene that has gone takes its manager with it: a new scene (perhaps at the same address) starts
    // without a status bar.
    UIStatusBarManager::install(other, manager);
    other.reset();
    // `manager` is still alive here, so an entry left behind for the gone scene would still be
    // found if lookup went by address alone.
    auto fresh = std::make_shared<UIWindowScene>();
    EXPECT_EQ(UIStatusBarManager::of(*fresh), nullptr);
}

TEST(UIStatusBarManager, OrientationIsPortraitUntilTurned) {
    // The orientation is a single static value for the whole process, not per scene, and reads
    // portrait before anything sets it.
    EXPECT_EQ(UIStatusBarManager::statusBarOrientation(), UIInterfaceOrientation::portrait);
    UIStatusBarManager::setStatusBarOrientation(UIInterfaceOrientation::landscapeLeft);
    EXPECT_EQ(UIStatusBarManager::statusBarOrientation(), UIInterfaceOrientation::landscapeLeft);
    EXPECT_FALSE(isPortrait(UIInterfaceOrientation::landscapeLeft));
    // Both portrait orientations count as portrait; unknown does not.
    EXPECT_TRUE(isPortrait(UIInterfaceOrientation::portraitUpsideDown));
    EXPECT_FALSE(isPortrait(UIInterfaceOrientation::unknown));
}

TEST(UIAccessibilityNotifications, KeepsTheFocusWeaklyAndTheLatestNotices) {
    // Cleared first because the recorder is static and may hold focus or notices from earlier
    // tests.
    UIAccessibilityNotifications::reset();
    auto element = std::make_shared<UIView>();
    UIAccessibilityNotifications::setFocusedElement(element);
    EXPECT_EQ(UIAccessibilityNotifications::focusedElement(), element);

    UIAccessibilityNotifications::post(UIAccessibilityNotification::layoutChanged, element);
    auto posted = UIAccessibilityNotifications::posted();
    ASSERT_EQ(posted.size(), 1U);
    EXPECT_EQ(posted[0].notification, UIAccessibilityNotification::layoutChanged);
    // The posted argument is kept as a weak pointer; locking it yields the element only while
    // something else owns it.
    EXPECT_EQ(posted[0].argument.lock(), element);

    element.reset();
    // Once the test's only owner is reset, the weakly kept focus reads null.
    EXPECT_EQ(UIAccessibilityNotifications::focusedElement(), nullptr);

    // With the earlier layoutChanged notice, recordLimit + 6 notices are posted in all; only the
    // newest recordLimit are kept, so the oldest, including layoutChanged, are dropped and every
    // kept notice is an announcement.
    for (std::size_t i = 0; i < UIAccessibilityNotifications::recordLimit + 5; ++i)
        UIAccessibilityNotifications::post(UIAccessibilityNotification::announcement, nullptr);
    posted = UIAccessibilityNotifications::posted();
    ASSERT_EQ(posted.size(), UIAccessibilityNotifications::recordLimit);
    for (const auto& notice : posted)
        EXPECT_EQ(notice.notification, UIAccessibilityNotification::announcement);
    UIAccessibilityNotifications::reset();
    EXPECT_TRUE(UIAccessibilityNotifications::posted().empty());
}

TEST(UIApplicationURLOpening, OpensTheSchemesTheDeviceHandles) {
    // The scheme is written in capitals yet is accepted by the default http/https list, so scheme
    // matching ignores case.
    const auto https = foundation::URL::make("HTTPS://apps.example/app/id1?mt=8");
    const auto store = foundation::URL::make("itms-apps://apps.example/app/id1");
    const auto relative = foundation::URL::make("/app/id1");
    ASSERT_TRUE(https && store && relative);
    EXPECT_TRUE(UIApplicationURLOpening::canOpenURL(*https));
    EXPECT_FALSE(UIApplicationURLOpening::canOpenURL(*store));
    // A relative URL has no scheme and so matches no openable scheme.
    EXPECT_FALSE(UIApplicationURLOpening::canOpenURL(*relative));

    // Setting the schemes replaces the whole list: https stops being openable as soon as only
    // "itms-apps" is listed.
    UIApplicationURLOpening::setOpenableSchemes({"itms-apps"});
    EXPECT_FALSE(UIApplicationURLOpening::canOpenURL(*https));
    EXPECT_TRUE(UIApplicationURLOpening::canOpenURL(*store));
    // Puts the default list back so later tests see http and https as openable.
    UIApplicationURLOpening::setOpenableSchemes({"http", "https"});
}

TEST(UIStackView, ArrangedViewsAreSubviewsOnce) {
    auto stack = std::make_shared<UIStackView>();
    auto one = std::make_shared<UIView>();
    auto two = std::make_shared<UIView>();
    stack->addArrangedSubview(one);
    stack->addArrangedSubview(two);
    // Adding a view already arranged, or null, changes nothing; the order stays that of first
    // insertion.
    stack->addArrangedSubview(one);
    stack->addArrangedSubview(nullptr);
    EXPECT_EQ(stack->arrangedSubviews(), (std::vector<std::shared_ptr<UIView>>{one, two}));
    // Arranging a view also makes the stack its superview.
    EXPECT_EQ(one->superview(), stack);
    EXPECT_EQ(stack->objcClass().name(), "UIStackView");
}
