/*
 * Tests the oslog Logger. Each entry carries type, subsystem, category and message to the
 * installed sink, and a process-wide minimum type filters entries before they are written. With no
 * sink installed, StandardErrorLogSink writes escaped single-line output. ScopedLogSink restores
 * the previous sink, a capacity-limited CapturingLogSink drops its oldest entries, and concurrent
 * writers lose nothing. The LoggerTest fixture installs a fresh capturing sink for each test and
 * resets the minimum type to info in TearDown, because setMinimumType changes global state.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/oslog/LogSink.hpp"
#include "platform/oslog/Logger.hpp"

using namespace oslog;

namespace {

class LoggerTest : public ::testing::Test {
protected:
    void TearDown() override { LogSystem::setMinimumType(OSLogType::info); }

    std::shared_ptr<CapturingLogSink> sink = std::make_shared<CapturingLogSink>();
    // Declared after sink so the sink exists when it is installed; the previous sink comes back
    // when the fixture is destroyed.
    ScopedLogSink installed{sink};
};

}  // namespace

TEST_F(LoggerTest, EntriesCarryTypeSubsystemCategoryAndMessage) {
    Logger lifecycle("T-TVM", "LIFECYCLE");
    lifecycle.info("[T-TVM] Started");
    Logger("T-TVM", "STORAGE").error("disk full");

    const std::vector<LogEntry> expected = {
        {OSLogType::info, "T-TVM", "LIFECYCLE", "[T-TVM] Started"},
        {OSLogType::error, "T-TVM", "STORAGE", "disk full"},
    };
    EXPECT_EQ(sink->entries(), expected);
    EXPECT_EQ(sink->messages("STORAGE"), std::vector<std::string>{"disk full"});
}

TEST_F(LoggerTest, IsEnabledFollowsTheMinimumTypeAndDisabledEntriesAreNotWritten) {
    Logger logger("T-TVM", "NETWORK");
    EXPECT_FALSE(logger.isEnabled(OSLogType::debug));  // off by default, as on the platform
    EXPECT_TRUE(logger.isEnabled(OSLogType::info));
    logger.debug("hidden");

    // Raising the minimum to error disables info and notice, while fault ranks above error and
    // stays enabled.
    LogSystem::setMinimumType(OSLogType::error);
    EXPECT_FALSE(logger.isEnabled(OSLogType::info));
    EXPECT_FALSE(logger.isEnabled(OSLogType::notice));
    EXPECT_TRUE(logger.isEnabled(OSLogType::error));
    EXPECT_TRUE(logger.isEnabled(OSLogType::fault));
    logger.info("hidden too");
    logger.fault("shown");

    LogSystem::setMinimumType(OSLogType::debug);
    logger.debug("now shown");

    // Only the fault and the later debug entry were written; entries logged while their type was
    // disabled never reached the sink.
    ASSERT_EQ(sink->entries().size(), 2u);
    EXPECT_EQ(sink->entries()[0].type, OSLogType::fault);
    EXPECT_EQ(sink->entries()[1].message, "now shown");
}

TEST_F(LoggerTest, StandardErrorLineNamesSubsystemAndCategoryAndStaysOnOneLine) {
    EXPECT_EQ(StandardErrorLogSink::formatLine({OSLogType::info, "T-TVM", "LIFECYCLE", "[T-TVM] Started"}),
              "T-TVM[LIFECYCLE] info: [T-TVM] Started");
    // Newline, carriage return and the 0x01 control byte are escaped, while the tab is kept as it
    // is.
    EXPECT_EQ(StandardErrorLogSink::formatLine({OSLogType::error, "s", "c", "two\nlines\r\x01\ttab"}),
              "s[c] error: two\\nlines\\r\\x01\ttab");
    // The notice type is written as "default" in the line, and an empty message leaves the line
    // ending after the colon and space.
    EXPECT_EQ(StandardErrorLogSink::formatLine({OSLogType::notice, "s", "c", ""}), "s[c] default: ");

    // Without an installed sink, entries go to standard error: a time stamp, the line, one newline.
    ScopedLogSink none(nullptr);
    ::testing::internal::CaptureStderr();
    Logger("T-TVM", "LIFECYCLE").info("a\nb");
    const std::string written = ::testing::internal::GetCapturedStderr();
    // The pattern expects a UTC time stamp ending in Z, then the formatted line with the newline
    // escaped, then exactly one real newline.
    EXPECT_THAT(written, ::testing::MatchesRegex("[0-9-]+T[0-9:.]+Z T-TVM\\[LIFECYCLE\\] info: a\\\\nb\n"));
    // Nothing reached the fixture's sink while the null sink was installed.
    EXPECT_TRUE(sink->entries().empty());
}

TEST_F(LoggerTest, ScopedSinkRestoresThePreviousOneAndCapacityDropsTheOldest) {
    // With capacity 2, the third entry pushes out the first and counts as one drop.
    auto inner = std::make_shared<CapturingLogSink>(2);
    {
        ScopedLogSink scoped(inner);
        Logger logger("s", "c");
        for (const char* m : {"1", "2", "3"}) logger.info(m);
    }
    // Once the inner scope ends, the fixture's sink receives entries again.
    Logger("s", "c").info("after");

    EXPECT_EQ(inner->messages("c"), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(inner->droppedCount(), 1u);
    EXPECT_EQ(sink->messages("c"), std::vector<std::string>{"after"});
}

TEST_F(LoggerTest, ConcurrentWritersLoseNothing) {
    constexpr int threads = 4;
    constexpr int perThread = 500;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        // Each thread logs to its own category, so each thread's order can be checked on its own.
        writers.emplace_back([t] {
            Logger logger("s", "c" + std::to_string(t));
            for (int i = 0; i < perThread; ++i) logger.info(std::to_string(i));
        });
    }
    for (auto& w : writers) w.join();
    for (int t = 0; t < threads; ++t) {
        const auto messages = sink->messages("c" + std::to_string(t));
        std::vector<std::string> expected;
        for (int i = 0; i < perThread; ++i) expected.push_back(std::to_string(i));
        EXPECT_EQ(messages, expected);  // complete, and in each writer's own order
    }
}
