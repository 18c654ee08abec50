/*
 * Tests that a StoredDataChanges wait ends only when a write has taken place since the version the
 * waiter saw, and that a cancelled wait answers false. waitForChange spawns a coroutine on the
 * global executor that awaits changedSince(seen), and hands back a handle whose result carries
 * that answer. The first test drives writes through a RecordingPersistedStorage that shares the
 * same StoredDataChanges and checks both the waiter count and cancellation. The second test races
 * record() on another thread against the start of a wait.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "PrivateSide/Common/Storage/PersistedStorageImpl.hpp"
#include "PrivateSide/Common/Storage/StoredDataChanges.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/Wait.hpp"

using namespace tvm;

namespace {

concurrency::TaskHandle<std::optional<bool>> waitForChange(std::shared_ptr<StoredDataChanges> changes,
                                                           StoredDataChanges::Version seen) {
    // The lambda captures the shared StoredDataChanges and the seen version by value, so the
    // spawned body does not depend on the caller's locals.
    auto body = [changes, seen]() -> concurrency::Task<std::optional<bool>> {
        co_return co_await changes->changedSince(seen);
    };
    return concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(body));
}

TEST(StoredDataChanges, OnlyWritesThatTookPlaceEndTheWait) {
    auto changes = std::make_shared<StoredDataChanges>();
    RecordingPersistedStorage storage(
        std::make_shared<PersistedStorageImpl>(
            "p", std::make_shared<foundation::UserDefaults>(std::filesystem::path{}),
            std::set<std::string>{"T_Language"}),
        changes);
    // The version is read before the wait starts, so any write from here on must end it. Waiting
    // for one registered waiter makes sure the refused writes below are tried against a wait that
    // is really pending.
    auto waiting = waitForChange(changes, changes->version());
    ASSERT_TRUE(tvmtest::waitUntil([&] { return changes->waiterCount() == 1; }));

    // Reads and refused writes change nothing.
    EXPECT_FALSE(storage.getString("plan")->has_value());
    EXPECT_FALSE(storage.setString("fr", "t_language").has_value());
    EXPECT_FALSE(storage.remove("").has_value());
    EXPECT_EQ(changes->waiterCount(), 1u);
    EXPECT_FALSE(waiting.isFinished());

    // This is the first write that succeeds, so it ends the wait with true.
    ASSERT_TRUE(storage.setNumber(3, "visits").has_value());
    ASSERT_TRUE(tvmtest::waitUntil([&] { return waiting.isFinished(); }));
    EXPECT_EQ(waiting.result(), std::optional<std::optional<bool>>(true));

    // A removal counts too, also when it came before the wait began; a cancelled wait answers false
    // and leaves no waiter.
    const auto seen = changes->version();
    // The removal comes before the wait is spawned with the older version, so changedSince has to
    // answer true from the version alone.
    ASSERT_TRUE(storage.remove("visits").has_value());
    auto ended = waitForChange(changes, seen);
    ASSERT_TRUE(tvmtest::waitUntil([&] { return ended.isFinished(); }));
    EXPECT_EQ(ended.result(), std::optional<std::optional<bool>>(true));
    auto cancelled = waitForChange(changes, changes->version());
    ASSERT_TRUE(tvmtest::waitUntil([&] { return changes->waiterCount() == 1; }));
    // Cancelling must both answer false and take the waiter off the list; the two checks below
    // hold it to both.
    cancelled.cancel();
    ASSERT_TRUE(tvmtest::waitUntil([&] { return cancelled.isFinished(); }));
    EXPECT_EQ(cancelled.result(), std::optional<std::optional<bool>>(false));
    EXPECT_EQ(changes->waiterCount(), 0u);
}

TEST(StoredDataChanges, AWriteRacingTheStartOfAWaitIsNeverMissed) {
    auto changes = std::make_shared<StoredDataChanges>();
    // The race is repeated 500 times so that each of the possible interleavings is likely to occur
    // at least once.
    for (int round = 0; round < 500; ++round) {
        const auto seen = changes->version();
        auto waiting = waitForChange(changes, seen);
        // record() may land before, during or after the coroutine registers; in every ordering the
        // wait must still end with true.
        std::thread writer([&] { changes->record(); });
        writer.join();
        // The round number is streamed so that a failure says which iteration lost the write.
        ASSERT_TRUE(tvmtest::waitUntil([&] { return waiting.isFinished(); }, std::chrono::seconds(5)))
            << round;
        EXPECT_EQ(waiting.result(), std::optional<std::optional<bool>>(true));
    }
    EXPECT_EQ(changes->waiterCount(), 0u);
}

}  // namespace
