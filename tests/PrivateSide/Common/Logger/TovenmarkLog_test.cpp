/*
 * Tests the framework logger against a capturing platform sink: which info and error lines each
 * level writes per tag, the text and category of each line, sampled forwarding of error lines to a
 * remote error log, the bound and summary for bursts of forwards, lifecycle lines, and thread
 * safety. The fixture installs the sink for each test and cases clear it between runs. Tests that
 * forward pass their own io_context executor, so scheduled work runs only when the test runs or
 * polls it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/oslog/LogSink.hpp"
#include "support/LogTestSupport.hpp"
#include "support/RecordingRemoteLog.hpp"
#include "support/ScriptedDraws.hpp"
#include "support/Wait.hpp"

using namespace tvm;
using oslog::LogEntry;
using oslog::OSLogType;

namespace {

using ScriptedDraws = tvmtest::ScriptedDraws<int>;

// Members are built in declaration order, so sink exists before installed routes platform logging
// to it for the whole test.
class TovenmarkLogTest : public ::testing::Test {
protected:
    // Keeps only the message text of each recorded entry, in recording order.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& entry : sink->entries()) out.push_back(entry.message);
        return out;
    }

    std::shared_ptr<oslog::CapturingLogSink> sink = std::make_shared<oslog::CapturingLogSink>();
    oslog::ScopedLogSink installed{sink};
};

}  // namespace

TEST_F(TovenmarkLogTest, InfoLinesAreWrittenOnlyForTheTagsTheLevelEnables) {
    const std::set<std::string> all = {
        "MEMORY_USE", "LIFECYCLE",  "SIGNAL", "DETECTION", "SESSION_REPLAY",  "NETWORK",     "NAVIGATION",
        "STORAGE",    "EVALUATION", "VOC",    "REPORTING", "NODE_PROCESSING", "EVENT_STREAM"};
    const std::map<LogLevel, std::set<std::string>> enabled = {
        {LogLevel::debug, all},
        {LogLevel::info, {"LIFECYCLE", "EVALUATION", "VOC"}},
        {LogLevel::error, {}},
        {LogLevel::none, {}},
    };
    // The loop sets every level itself, so the starting level does not affect the results.
    TovenmarkLog log = tvmtest::frameworkLog(LogLevel::info);
    for (const auto& [level, expected] : enabled) {
        sink->clear();
        log.setLogLevel(level);
        for (LogTag tag : allLogTags) {
            // isInfoEnabled must agree with what logInfo actually writes for the same tag and
            // level.
            EXPECT_EQ(log.isInfoEnabled(tag), expected.contains(std::string(toRaw(tag))));
            log.logInfo(tag, "m");
        }
        std::set<std::string> written;
        for (const LogEntry& entry : sink->entries()) {
            EXPECT_EQ(entry.type, OSLogType::info);
            written.insert(entry.category);
        }
        EXPECT_EQ(written, expected) << LogLevelRawValue(level);
        // The size check catches duplicate lines, which the set of categories would merge.
        EXPECT_EQ(sink->entries().size(), expected.size());
    }
}

// Each tag writes under its own platform category, equal to its raw value, and the same subsystem;
// at debug the message carries both the subsystem and the tag prefix.
TEST_F(TovenmarkLogTest, EveryTagWritesThroughItsOwnPlatformLogger) {
    TovenmarkLog log = tvmtest::frameworkLog(LogLevel::debug);
    for (LogTag tag : allLogTags) {
        log.logInfo(tag, "info");
        log.logError(tag, "error", {}, false);
    }
    const auto entries = sink->entries();
    ASSERT_EQ(entries.size(), 2 * kLogTagCount);
    for (std::size_t i = 0; i < kLogTagCount; ++i) {
        const std::string raw(toRaw(allLogTags[i]));
        // Entries come in call order, so for tag i the info entry is at 2*i and the error at
        // 2*i+1; for example SIGNAL, the third tag, is at 4 and 5.
        const LogEntry& info = entries[2 * i];
        const LogEntry& error = entries[2 * i + 1];
        EXPECT_EQ(info, (LogEntry{OSLogType::info, "T-TVM", raw, "[T-TVM][" + raw + "] info"}));
        EXPECT_EQ(error, (LogEntry{OSLogType::error, "T-TVM", raw, "[T-TVM][" + raw + "] error"}));
    }
}

TEST_F(TovenmarkLogTest, LineFormatFollowsTheLevelAndAppendsMetadataWhenPresent) {
    TovenmarkLog log = tvmtest::frameworkLog(LogLevel::info);
    log.logInfo(LogTag::lifecycle, "Started");
    log.logInfo(LogTag::lifecycle, "Started", {{"a", "b"}});
    log.setLogLevel(LogLevel::debug);
    log.logInfo(LogTag::lifecycle, "Started", {{"a", "b"}});
    log.logInfo(LogTag::network, "GET", {{"url", "https://x/y?q=\"1\""}, {"attempt", "1"}});
    log.setLogLevel(LogLevel::error);
    log.logInfo(LogTag::lifecycle, "hidden");
    log.logError(LogTag::storage, "Write failed", {{"key", "plan"}}, false);

    // At info the prefix has only the subsystem, at debug it adds the tag in brackets, metadata
    // follows after one space, and the "hidden" info line at error writes nothing.
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "[T-TVM] Started",
                              R"([T-TVM] Started ["a": "b"])",
                              R"([T-TVM][LIFECYCLE] Started ["a": "b"])",
                              R"([T-TVM][NETWORK] GET ["url": "https://x/y?q=\"1\"", "attempt": "1"])",
                              R"([T-TVM] Write failed ["key": "plan"])",
                          }));
    // The error line's text carries no tag at level error, yet its category is still the tag's raw
    // value.
    EXPECT_EQ(sink->entries().back().type, OSLogType::error);
    EXPECT_EQ(sink->entries().back().category, "STORAGE");
}

TEST_F(TovenmarkLogTest, ErrorLinesAreWrittenAtEveryLevelButNone) {
    TovenmarkLog log = tvmtest::frameworkLog(LogLevel::info);
    for (LogLevel level : {LogLevel::debug, LogLevel::info, LogLevel::error, LogLevel::none}) {
        sink->clear();
        log.setLogLevel(level);
        log.logError(LogTag::storage, "failed", {}, false);
        // Only none silences error lines; each other level writes exactly one.
        EXPECT_EQ(sink->entries().size(), level == LogLevel::none ? 0u : 1u) << LogLevelRawValue(level);
    }
}

TEST_F(TovenmarkLogTest, SampledErrorLinesAreForwardedOnDrawsUpToTwentyAtEveryLevel) {
    struct Case {
        LogLevel level;
        int draw;
        bool sendRemote;
        bool forwarded;
    };
    // A line is forwarded when the draw is at most 20, whatever the local level, so at none a line
    // can be forwarded while nothing is written locally.
    const std::vector<Case> cases = {
        {LogLevel::error, 20, true, true}, {LogLevel::error, 21, true, false},
        {LogLevel::none, 20, true, true},  {LogLevel::none, 21, true, false},
        {LogLevel::debug, 0, true, true},  {LogLevel::info, 99, true, false},
        {LogLevel::info, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << LogLevelRawValue(c.level) << " draw " << c.draw
                                          << (c.sendRemote ? "" : " local only"));
        sink->clear();
        boost::asio::io_context io;
        // Each case gets a fresh context, draw script and remote log so no queued work or recorded
        // line leaks between cases.
        ScriptedDraws draws({c.draw});
        auto remote = std::make_shared<tvmtest::RecordingRemoteLog>();
        TovenmarkLog log(c.level, nullptr, draws.boundedProvider(), tvm::SystemClock::shared(),
                         io.get_executor());
        // The remote log is set before the call, so whether a line is forwarded depends only on
        // sendRemote and the draw.
        log.setRemoteErrorLog(remote);

        log.logError(LogTag::network, "Request failed", {{"status", "500"}}, c.sendRemote);
        io.run();  // every forwarding task that was started has finished now

        // With sendRemote false no draw is made at all; otherwise exactly one draw is made with
        // bound 100.
        EXPECT_EQ(draws.bounds(), c.sendRemote ? std::vector<int>{100} : std::vector<int>{});
        EXPECT_EQ(sink->entries().size(), c.level == LogLevel::none ? 0u : 1u);
        const auto lines = remote->lines();
        ASSERT_EQ(lines.size(), c.forwarded ? 1u : 0u);
        if (c.forwarded) {
            EXPECT_EQ(lines[0].message, "Request failed");
            EXPECT_EQ(lines[0].tag, LogTag::network);
            EXPECT_EQ(lines[0].metadata, (LogMetadata{{"status", "500"}}));
            // The forwarded line keeps the call's message, tag and metadata and is marked as level
            // error whatever the log's own level.
            EXPECT_EQ(lines[0].level, LogLevel::error);
        }
    }
}

// Without a remote log the sampling draw is still made but no task is queued; once a remote log is
// set the next line is forwarded.
TEST_F(TovenmarkLogTest, WithoutARemoteLogTheDrawIsStillMadeAndNothingIsSent) {
    boost::asio::io_context io;
    ScriptedDraws draws({0, 0});
    TovenmarkLog log(LogLevel::none, nullptr, draws.boundedProvider(), tvm::SystemClock::shared(),
                     io.get_executor());
    log.logError(LogTag::storage, "lost");
    EXPECT_EQ(io.run(), 0u);  // no task was started
    // Only one of the two scripted draws was used, with bound 100.
    EXPECT_EQ(draws.bounds(), std::vector<int>{100});

    auto remote = std::make_shared<tvmtest::RecordingRemoteLog>();
    log.setRemoteErrorLog(remote);
    log.logError(LogTag::storage, "sent");
    // run() returned after the queue emptied, so restart() is needed before the context runs
    // again.
    io.restart();
    io.run();
    ASSERT_EQ(remote->lines().size(), 1u);
    EXPECT_EQ(remote->lines()[0].message, "sent");
}

TEST_F(TovenmarkLogTest, ABurstOfErrorLinesWaitsForOneForwarderAndPastTheBoundTheOldestAreSummedUp) {
    using namespace std::chrono_literals;
    boost::asio::io_context io;
    ScriptedDraws draws({}, 0);  // every draw is 0, so every line forwards
    auto clock = std::make_shared<concurrency::ManualClock>();
    // Limits of one forwarder, three queued lines and a 10s summary interval make the burst small
    // enough to trace by hand.
    auto log = std::make_shared<TovenmarkLog>(
        LogLevel::error, nullptr, draws.boundedProvider(), clock, io.get_executor(),
        TovenmarkLog::ForwardingLimits{.forwarders = 1, .queuedLines = 3, .summaryInterval = 10s});
    auto remote = std::make_shared<tvmtest::RecordingRemoteLog>();
    log->setRemoteErrorLog(remote);
    // All ten calls come before any handler runs, so the queue of three keeps only the newest
    // lines and the seven older ones count as dropped.
    for (int i = 1; i <= 10; ++i) log->logError(LogTag::network, "failed " + std::to_string(i));
    EXPECT_EQ(sink->entries().size(), 10u) << "every line is still written locally";

    io.poll();  // one forwarder: the three newest lines, oldest first
    std::vector<std::string> forwarded;
    for (const auto& line : remote->lines()) forwarded.push_back(line.message);
    EXPECT_EQ(forwarded, (std::vector<std::string>{"failed 8", "failed 9", "failed 10"}));

    // The seven dropped lines make one line when the interval ends, which is not forwarded itself.
    EXPECT_EQ(sink->entries().size(), 10u);
    // The summary waits on exactly one sleeper of the manual clock; advancing by the whole
    // interval wakes it and the poll after restart() runs its work.
    ASSERT_EQ(clock->sleeperCount(), 1u);
    clock->advance(10s);
    io.restart();
    io.poll();
    const auto written = messages();
    ASSERT_EQ(written.size(), 11u);
    // The dropped count is 7, the 10 lines minus the 3 that were queued.
    EXPECT_EQ(written.back(), std::string("[T-TVM] ") + std::string(TovenmarkLog::droppedForwardsMessage) +
                                  R"( ["dropped": "7"])");
    // Ten draws for ten lines and still three remote lines, so the summary line made no draw.
    EXPECT_EQ(draws.bounds().size(), 10u);
    EXPECT_EQ(remote->lines().size(), 3u);
}

// Without an executor argument forwarding runs on the global executor, so the test waits for the
// line and checks it was recorded on that executor's named thread; draw 7 is within the forwarding
// bound.
TEST_F(TovenmarkLogTest, ForwardingRunsOnTheGlobalExecutorWithoutBlockingTheCaller) {
    ScriptedDraws draws({7});
    auto remote = std::make_shared<tvmtest::RecordingRemoteLog>();
    TovenmarkLog log(LogLevel::error, nullptr, draws.boundedProvider(), tvm::SystemClock::shared());
    log.setRemoteErrorLog(remote);
    log.logError(LogTag::voc, "display failed", {{"actionId", "a1"}});
    ASSERT_TRUE(tvmtest::waitUntil([&] { return remote->lines().size() == 1; }));
    EXPECT_EQ(remote->lines()[0].threadName, concurrency::GlobalExecutor::threadName);
}

TEST_F(TovenmarkLogTest, LifecycleLinesNameTheFileAndShowOnlyAtDebug) {
    struct Case {
        std::string path;
        bool deinitialized;
        std::optional<std::string> line;
    };
    // The name is the last non-empty path component cut at its first dot after any leading dot, so
    // ".hidden.tar.gz" gives "hidden"; when nothing is left, as for "", "///" or "...", no line is
    // written.
    const std::vector<Case> cases = {
        {"/src/PrivateSide/Common/EventStream/EventStream.cpp", false,
         "[T-TVM][MEMORY_USE] Succesfully initialized: EventStream"},
        {"TovenmarkLog.cpp", true, "[T-TVM][MEMORY_USE] Succesfully deinitialized: TovenmarkLog"},
        {"a/b/", false, "[T-TVM][MEMORY_USE] Succesfully initialized: b"},
        {"dir//Name", false, "[T-TVM][MEMORY_USE] Succesfully initialized: Name"},
        {"dir/.hidden.tar.gz", true, "[T-TVM][MEMORY_USE] Succesfully deinitialized: hidden"},
        {"", false, std::nullopt},
        {"///", true, std::nullopt},
        {"dir/...", false, std::nullopt},
    };
    TovenmarkLog log = tvmtest::frameworkLog(LogLevel::debug);
    for (const auto& c : cases) {
        sink->clear();
        log.logLifecycle(c.deinitialized, c.path);
        const auto written = messages();
        if (c.line) {
            EXPECT_EQ(written, std::vector<std::string>{*c.line}) << c.path;
            EXPECT_EQ(sink->entries()[0].category, "MEMORY_USE");
        } else {
            EXPECT_TRUE(written.empty()) << c.path;
        }
    }
    // Lifecycle lines show only at debug, so at info the same call writes nothing.
    log.setLogLevel(LogLevel::info);
    sink->clear();
    log.logLifecycle(false, "EventStream.cpp");
    EXPECT_TRUE(sink->entries().empty());
}

TEST_F(TovenmarkLogTest, LevelChangesWhileOtherThreadsLogKeepEveryLineWhole) {
    TovenmarkLog log = tvmtest::frameworkLog(LogLevel::debug);
    std::atomic<bool> stop{false};
    // One thread flips between debug and info while four threads each write 500 lifecycle info
    // lines, which both levels enable, so all 4 × 500 = 2000 lines must appear.
    std::thread flipper([&] {
        for (int i = 0; !stop; ++i) log.setLogLevel(i % 2 ? LogLevel::debug : LogLevel::info);
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&] {
            for (int i = 0; i < 500; ++i) log.logInfo(LogTag::lifecycle, "tick", {{"i", std::to_string(i)}});
        });
    }
    for (auto& writer : writers) writer.join();
    stop = true;
    flipper.join();

    // Every tick was enabled at both levels; each line carries one of the two prefixes, never a torn one.
    const auto written = messages();
    EXPECT_EQ(written.size(), 2000u);
    // Each line must start with the complete prefix of one level followed by the message and the
    // metadata opening.
    for (const auto& line : written) {
        EXPECT_TRUE(line.starts_with("[T-TVM] tick [\"i\": \"") ||
                    line.starts_with("[T-TVM][LIFECYCLE] tick [\"i\": \""))
            << line;
    }
}

// Eight threads call shared() at the same time; every returned pointer must be the same object,
// and its level must be info.
TEST(TovenmarkLogShared, IsOneInstanceAtLevelInfoEvenWhenFirstCallsRace) {
    std::vector<TovenmarkLog*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = TovenmarkLog::shared().get(); });
    }
    for (auto& thread : threads) thread.join();
    for (TovenmarkLog* instance : seen) EXPECT_EQ(instance, seen[0]);
    EXPECT_EQ(TovenmarkLog::shared()->logLevel(), LogLevel::info);
}
