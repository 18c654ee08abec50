/*
 * Tests notificationPublisher, which turns a NotificationCenter's posts of one name into a
 * publisher. Subscribing adds one observer to the center and cancelling removes it; firstValue can
 * await one notification and then drop the observer. observerCount is the evidence for both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/combine/FirstValue.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/foundation/NotificationPublisher.hpp"
#include "support/Wait.hpp"

using namespace foundation;

// Of the four posts, only the two named didEnterBackground made during the subscription arrive;
// the post after the block finds no observer.
TEST(NotificationPublisher, DeliversNamedNotificationsUntilCancelled) {
    auto center = std::make_shared<NotificationCenter>();
    auto names = std::make_shared<std::vector<std::string>>();
    auto publisher = notificationPublisher(center, "didEnterBackground");
    {
        combine::AnyCancellable subscription =
            publisher.sink([names](const Notification& n) { names->push_back(n.name); });
        EXPECT_EQ(center->observerCount(), 1u);
        center->post("didEnterBackground");
        center->post("willEnterForeground");
        center->post("didEnterBackground");
    }
    center->post("didEnterBackground");
    EXPECT_EQ(*names, (std::vector<std::string>{"didEnterBackground", "didEnterBackground"}));
    EXPECT_EQ(center->observerCount(), 0u);
}

TEST(NotificationPublisher, FirstValueAwaitsANotificationAndUnsubscribes) {
    auto center = std::make_shared<NotificationCenter>();
    auto isForeground = [](const Notification&) { return true; };
    auto waiter = concurrency::spawn(
        concurrency::GlobalExecutor::executor(),
        combine::firstValue(notificationPublisher(center, "willEnterForeground"), isForeground));
    // The waiter subscribes from a pool thread, so the test waits for its observer before posting;
    // otherwise the post could be missed.
    ASSERT_TRUE(tvmtest::waitUntil([&] { return center->observerCount() == 1; }));
    center->post("willEnterForeground");
    ASSERT_TRUE(tvmtest::waitUntil([&] { return waiter.isFinished(); }));
    ASSERT_TRUE(waiter.result() && waiter.result()->has_value());
    EXPECT_EQ((*waiter.result())->name, "willEnterForeground");
    ASSERT_TRUE(tvmtest::waitUntil([&] { return center->observerCount() == 0; }));
}
