#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "support/Wait.hpp"

using namespace concurrency;

namespace {

// Set by the destructor of a static object, which exit runs after the pool has stopped.
std::atomic<bool> witnessDestroyed{false};
std::atomic<int> rounds{0};

struct Witness {
    ~Witness() { witnessDestroyed = true; }
};

// Work that never ends by itself: each round checks the witness and queues the next.
void keepReading() {
    if (witnessDestroyed) ::_exit(3);  // a task ran while static objects were being destroyed
    rounds.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    asio::post(GlobalExecutor::executor(), &keepReading);
}

}  // namespace

TEST(GlobalExecutor, NoTaskRunsOnceTheProcessHasBegunToExit) {
    // The child runs this body from the start in a fresh process, so its pool is made here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static Witness witness;  // made before the pool, so destroyed after exit stops it
            for (std::size_t i = 0; i < GlobalExecutor::threadCount(); ++i) {
                asio::post(GlobalExecutor::executor(), &keepReading);
            }
            if (!tvmtest::waitUntil([] { return rounds.load() > 10; })) ::_exit(4);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(GlobalExecutor, ShutdownWaitsForRunningWorkAndDropsTheRest) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<bool> running{false};
            std::atomic<bool> finished{false};
            std::atomic<bool> later{false};
            asio::post(GlobalExecutor::executor(), [&] {
                running = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                finished = true;
            });
            if (!tvmtest::waitUntil([&] { return running.load(); })) ::_exit(4);
            GlobalExecutor::shutdown();
            if (!finished) ::_exit(5);  // returned while work still ran
            asio::post(GlobalExecutor::executor(), [&] { later = true; });
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ::_exit(later ? 6 : 0);  // work handed over after the shutdown never runs
        },
        testing::ExitedWithCode(0), "");
}
