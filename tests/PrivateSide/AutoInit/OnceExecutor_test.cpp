/*
 * Tests the once guard used by the automatic start. An outer body calls run on the same executor
 * from inside itself, and after it finishes a second run is requested. Both the nested request and
 * the later one are refused, so the body counter ends at one and each refusal writes the same
 * lifecycle line, without error or metadata.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "PrivateSide/AutoInit/OnceExecutor.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "support/RecordingLog.hpp"
#include "support/Wait.hpp"

namespace {

const char* const kIgnored = "Auto-init called multiple times: ignoring subsequent calls.";

}  // namespace

// The flag is taken before the body starts: a request made from inside the running body is refused.
TEST(OnceExecutorTest, RunsTheBodyOnceAndRefusesRequestsMadeWhileItRuns) {
    auto log = std::make_shared<tvmtest::RecordingLog>();
    auto executor = std::make_shared<tvm::OnceExecutor>(log);
    auto runs = std::make_shared<std::atomic<int>>(0);

    tvm::OnceExecutor::Body inner = [runs]() -> concurrency::Task<void> {
        ++*runs;
        co_return;
    };
    tvm::OnceExecutor::Body outer = [executor, runs, inner]() -> concurrency::Task<void> {
        ++*runs;
        // This nested request arrives while the flag is already taken, so inner never runs and one
        // refusal line is written.
        co_await executor->run(inner);
    };
    auto first = [executor, outer]() -> concurrency::Task<void> { co_await executor->run(outer); };
    auto task = concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(first));
    ASSERT_TRUE(tvmtest::waitUntil([&] { return task.isFinished(); }));
    EXPECT_EQ(runs->load(), 1);
    // The executor reports itself as called as soon as the first run has taken the flag.
    EXPECT_TRUE(executor->hasBeenCalled());

    auto again = [executor, inner]() -> concurrency::Task<void> { co_await executor->run(inner); };
    auto second = concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(again));
    ASSERT_TRUE(tvmtest::waitUntil([&] { return second.isFinished(); }));
    EXPECT_EQ(runs->load(), 1);

    const auto lines = log->lines();
    // Exactly two lines: one for the nested request and one for the later spawned request.
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) {
        EXPECT_FALSE(line.error);
        EXPECT_EQ(line.tag, tvm::LogTag::lifecycle);
        EXPECT_EQ(line.message, kIgnored);
        EXPECT_TRUE(line.metadata.empty());
    }
}
