/*
 * Checks that the VoiceOver flag starts off and that a value set on one thread is read on another.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/uikit/UIAccessibility.hpp"

using namespace uikit;

TEST(UIAccessibilityTest, VoiceOverIsOffUntilSetAndTheSettingIsSeenOnEveryThread) {
    EXPECT_FALSE(UIAccessibility::isVoiceOverRunning());

    std::thread([] { UIAccessibility::setVoiceOverRunning(true); }).join();
    EXPECT_TRUE(UIAccessibility::isVoiceOverRunning());

    UIAccessibility::setVoiceOverRunning(false);
    // Starts true, so only a real false read from the other thread passes.
    bool seenElsewhere = true;
    std::thread([&] { seenElsewhere = UIAccessibility::isVoiceOverRunning(); }).join();
    EXPECT_FALSE(seenElsewhere);
}
