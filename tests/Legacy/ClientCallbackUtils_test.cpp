/*
 * Tests the close listener of ClientCallbackUtils. A call takes the stored listener and schedules
 * it on the main loop rather than running it, and a listener set during its own run stays
 * registered. Racing calls from other threads run each listener once on the main thread, a null
 * listener clears, a throwing one does not stop the loop, and shared() returns one instance.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "PrivateSide/Legacy/Services/ClientCallbackUtils.hpp"
#include "platform/concurrency/MainLoop.hpp"

using namespace tvm;
using namespace std::chrono_literals;

namespace {

auto& mainLoop() {
    return concurrency::MainLoop::shared();
}

}  // namespace

TEST(ClientCallbackUtils, AListenerRunsOnceOnTheMainQueueAndIsForgotten) {
    ClientCallbackUtils utils;
    std::vector<bool> runsOnMain;
    utils.setEmbeddedFeedbackDialogCloseListener(
        [&] { runsOnMain.push_back(concurrency::MainLoop::isMainThread()); });

    utils.callEmbeddedFeedbackDialogCloseListener();
    EXPECT_TRUE(runsOnMain.empty());  // scheduled, never run inline
    // The listener is cleared by the call itself, before it has run.
    EXPECT_FALSE(utils.hasEmbeddedFeedbackDialogCloseListener());
    utils.callEmbeddedFeedbackDialogCloseListener();  // a second dialog closes: no listener any more
    ASSERT_TRUE(mainLoop().runUntil([&] { return !runsOnMain.empty(); }, 5s));
    // Draining what is left shows the second call queued nothing: the vector holds one entry.
    mainLoop().runPending();
    EXPECT_EQ(runsOnMain, (std::vector<bool>{true}));
}

TEST(ClientCallbackUtils, AListenerThatRegistersTheNextOneKeepsIt) {
    ClientCallbackUtils utils;
    int first = 0, second = 0;
    utils.setEmbeddedFeedbackDialogCloseListener([&] {
        ++first;
        // Registered while the first runs, after the call had already cleared the slot, so this
        // listener stays for the next close.
        utils.setEmbeddedFeedbackDialogCloseListener([&] { ++second; });
    });
    utils.callEmbeddedFeedbackDialogCloseListener();
    ASSERT_TRUE(mainLoop().runUntil([&] { return first == 1; }, 5s));
    EXPECT_TRUE(utils.hasEmbeddedFeedbackDialogCloseListener());

    utils.callEmbeddedFeedbackDialogCloseListener();
    ASSERT_TRUE(mainLoop().runUntil([&] { return second == 1; }, 5s));
    mainLoop().runPending();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST(ClientCallbackUtils, ListenersSetAndCalledFromOtherThreadsRunOnceEachOnTheMainThread) {
    ClientCallbackUtils utils;
    constexpr int kRounds = 200;
    std::atomic<int> runs{0};
    std::atomic<int> offMain{0};
    // Sets and calls happen only off the main thread; the main loop runs the listeners after the
    // thread joins.
    std::thread host([&] {
        for (int i = 0; i < kRounds; ++i) {
            utils.setEmbeddedFeedbackDialogCloseListener([&] {
                if (!concurrency::MainLoop::isMainThread()) ++offMain;
                ++runs;
            });
            // Two closes race for the one listener; only one may take it.
            std::thread other([&] { utils.callEmbeddedFeedbackDialogCloseListener(); });
            utils.callEmbeddedFeedbackDialogCloseListener();
            other.join();
        }
    });
    host.join();
    // Exactly kRounds runs means each listener ran once: two calls per round, one of them finding
    // the slot empty.
    ASSERT_TRUE(mainLoop().runUntil([&] { return runs.load() == kRounds; }, 10s));
    mainLoop().runPending();
    EXPECT_EQ(runs.load(), kRounds);
    EXPECT_EQ(offMain.load(), 0);
}

TEST(ClientCallbackUtils, AnEmptyListenerClearsAndARaisingOneDoesNotReachTheLoop) {
    ClientCallbackUtils utils;
    int runs = 0;
    utils.setEmbeddedFeedbackDialogCloseListener([&] { ++runs; });
    // A null listener empties the slot, so the call after it schedules nothing and runs stays 0.
    utils.setEmbeddedFeedbackDialogCloseListener(nullptr);
    utils.callEmbeddedFeedbackDialogCloseListener();

    bool raised = false;
    utils.setEmbeddedFeedbackDialogCloseListener([&] {
        raised = true;
        throw std::runtime_error("host fault");
    });
    utils.callEmbeddedFeedbackDialogCloseListener();
    ASSERT_TRUE(mainLoop().runUntil([&] { return raised; }, 5s));
    // Reaching the drain after the throw shows the exception did not escape the loop's run.
    mainLoop().runPending();
    EXPECT_EQ(runs, 0);
    // shared() returns the same instance each time, and that instance has no listener set.
    EXPECT_EQ(ClientCallbackUtils::shared(), ClientCallbackUtils::shared());
    EXPECT_FALSE(ClientCallbackUtils::shared()->hasEmbeddedFeedbackDialogCloseListener());
}
