/*
 * Tests SwiftAutoInit through a Harness that wires a recording target, a counting reader over its
 * own bundle and a fresh OnceExecutor. start() reads the settings in a task off the main thread,
 * writes one lifecycle line for the outcome, and only with a non-empty string key starts the
 * target on the main actor. Because that start waits for the main actor, each test pumps the main
 * loop until the task ends. Further tests cover the once rule under repeated and racing triggers,
 * and how the real logger's level filters and formats the lines that reach the platform log.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/AutoInit/AutoInitConfigReader.hpp"
#include "PrivateSide/AutoInit/OnceExecutor.hpp"
#include "PrivateSide/AutoInit/SwiftAutoInit.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/oslog/LogSink.hpp"
#include "support/RecordingLog.hpp"
#include "support/Wait.hpp"

using foundation::PropertyListDictionary;
using tvm::LogMetadata;
using tvm::LogTag;
using tvm::SwiftAutoInit;

namespace {

using namespace std::chrono_literals;

// One recorded start holds the key, the three switches and whether it ran on the main thread; the
// defaulted == compares a whole call with an expected one.
struct Call {
    std::string key;
    bool screenUIKit;
    bool screenSwiftUI;
    bool buttonUIKit;
    bool onMainThread;
    bool operator==(const Call&) const = default;
};

/// Records every start it is asked for.
class RecordingTarget final : public SwiftAutoInit::Initializable {
public:
    // The override must be const, so the record is mutable, and a mutex guards it because a start
    // may run on any thread.
    void initialize(const std::string& sdkKey, const TovenmarkConfiguration& configuration) const override {
        std::lock_guard lock(mutex_);
        calls_.push_back({sdkKey, configuration.screenAutoCaptureUIKit(),
                          configuration.screenAutoCaptureSwiftUI(), configuration.buttonAutoCaptureUIKit(),
                          concurrency::MainLoop::isMainThread()});
    }
    // Returns a copy taken under the lock, so the caller can inspect it while further starts
    // append.
    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::vector<Call> calls_;
};

/// The real reader over a bundle of the test's own, counting reads and noting where they ran.
class CountingReader final : public tvm::AutoInitConfigReaderProtocol {
public:
    // The production reader parses a bundle built from the given dictionary, so only the source of
    // the settings is the test's own.
    explicit CountingReader(PropertyListDictionary info)
        : reader_(foundation::Bundle::make(std::move(info))) {}
    // Counts every read, and separately the reads on the main thread, before handing the call to
    // the real reader.
    std::expected<tvm::AutoInitConfig, tvm::AutoInitConfigError> readConfig() const override {
        ++reads;
        if (concurrency::MainLoop::isMainThread()) ++readsOnMain;
        return reader_.readConfig();
    }
    // The counters are atomic because reads happen in a task on another thread while the test
    // reads the counts.
    mutable std::atomic<int> reads{0};
    mutable std::atomic<int> readsOnMain{0};

private:
    tvm::AutoInitConfigReader reader_;
};

// Each Harness builds its own OnceExecutor, so no two cases share the once flag.
struct Harness {
    std::shared_ptr<RecordingTarget> target = std::make_shared<RecordingTarget>();
    std::shared_ptr<CountingReader> reader;
    std::shared_ptr<SwiftAutoInit> autoInit;

    Harness(PropertyListDictionary info, std::shared_ptr<tvm::TovenmarkLogProtocol> log)
        : reader(std::make_shared<CountingReader>(std::move(info))) {
        // The init-capture copies the shared_ptr into the closure, so every start goes to the same
        // recording target and keeps it alive.
        SwiftAutoInit::TovenmarkProvider provider = [target = target] {
            return std::shared_ptr<const SwiftAutoInit::Initializable>(target);
        };
        autoInit = std::make_shared<SwiftAutoInit>(std::move(provider), reader,
                                                   std::make_shared<tvm::OnceExecutor>(log), log);
    }

    /// Starts one automatic start and runs the main loop until its task has ended.
    void runOnce() {
        // The handle is kept so the loop can stop once the task ends; the start itself needs the
        // main loop to run.
        auto task = autoInit->start();
        ASSERT_TRUE(concurrency::MainLoop::shared().runUntil([&] { return task.isFinished(); }, 10s));
    }
};

// Accepts any value for the framework's entry, including non-dictionary values used to test a
// wrong type.
PropertyListDictionary withRoot(foundation::PropertyListValue root) {
    return PropertyListDictionary{{"CFBundleIdentifier", "com.example.host"}, {"Tovenmark", std::move(root)}};
}

PropertyListDictionary withSettings(PropertyListDictionary settings) {
    return withRoot(std::move(settings));
}

// The framework entry is absent altogether.
const PropertyListDictionary kNoSettings{{"CFBundleIdentifier", "com.example.host"}};
const char* const kSecretKey = "secret-sdk-key-4711";

// Builds the metadata the started line should carry: each switch as the text "true" or "false",
// never the key.
LogMetadata startedMetadata(bool screenUIKit, bool screenSwiftUI, bool buttonUIKit) {
    auto text = [](bool value) { return std::string(value ? "true" : "false"); };
    return {{"screenAutoCaptureUIKit", text(screenUIKit)},
            {"screenAutoCaptureSwiftUI", text(screenSwiftUI)},
            {"buttonAutoCaptureUIKit", text(buttonUIKit)}};
}

struct ExpectedLine {
    bool error;
    std::string message;
    LogMetadata metadata;
};

}  // namespace

TEST(SwiftAutoInitTest, EachSettingsOutcomeWritesItsLineAndStartsOnlyWithAKey) {
    struct Case {
        const char* name;
        PropertyListDictionary info;
        ExpectedLine line;
        std::optional<Call> call;
    };
    // A missing entry and a text entry give the same skip line, and a numeric key counts as
    // missing. An empty key gives the only error line. Any string key starts the target with
    // absent switches read as true; the text "NO" for the button switch also leaves it true.
    const Case cases[] = {
        {"no Tovenmark entry",
         kNoSettings,
         {false, "Auto-init skipped: no Tovenmark configuration found.", {}},
         std::nullopt},
        {"Tovenmark as text",
         withRoot(kSecretKey),
         {false, "Auto-init skipped: no Tovenmark configuration found.", {}},
         std::nullopt},
        {"key as number",
         withSettings({{"SdkKey", 4711}}),
         {false, "Auto-init skipped: SDK Key is missing.", {}},
         std::nullopt},
        {"empty key",
         withSettings({{"SdkKey", ""}}),
         {true, "Auto-init skipped: SDK Key is empty.", {}},
         std::nullopt},
        {"only the key",
         withSettings({{"SdkKey", kSecretKey}}),
         {false, "Auto-init started.", startedMetadata(true, true, true)},
         Call{kSecretKey, true, true, true, true}},
        {"SwiftUI false and button as text NO",
         withSettings(
             {{"SdkKey", kSecretKey}, {"ScreenAutoCaptureSwiftUI", false}, {"ButtonAutoCaptureUIKit", "NO"}}),
         {false, "Auto-init started.", startedMetadata(true, false, true)},
         Call{kSecretKey, true, false, true, true}},
        {"UIKit switches false",
         withSettings(
             {{"SdkKey", kSecretKey}, {"ScreenAutoCaptureUIKit", false}, {"ButtonAutoCaptureUIKit", false}}),
         {false, "Auto-init started.", startedMetadata(false, true, false)},
         Call{kSecretKey, false, true, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto log = std::make_shared<tvmtest::RecordingLog>();
        Harness harness(c.info, log);
        harness.runOnce();

        const auto lines = log->lines();
        // Each outcome writes exactly one line.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].error, c.line.error);
        EXPECT_EQ(lines[0].tag, LogTag::lifecycle);
        EXPECT_EQ(lines[0].message, c.line.message);
        EXPECT_EQ(lines[0].metadata, c.line.metadata);
        // Only the empty-key case writes an error line, and in that case the line also asks for
        // forwarding.
        EXPECT_EQ(lines[0].sendRemote, c.line.error);  // every error line asks for forwarding
        // No metadata value may contain the key, even on the started line.
        for (const auto& [key, value] : lines[0].metadata)
            EXPECT_EQ(value.find(kSecretKey), std::string::npos);

        // The settings are read in the task, off the main thread; the start happens on the main actor.
        EXPECT_EQ(harness.reader->reads.load(), 1);
        EXPECT_EQ(harness.reader->readsOnMain.load(), 0);
        const auto calls = harness.target->calls();
        // A call is expected only in the three cases with a non-empty string key, and it must have
        // run on the main thread.
        if (c.call) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0], *c.call);
        } else {
            EXPECT_TRUE(calls.empty());
        }
    }
}

// The task logs and then waits for the main actor without holding anything up: the start happens only
// when the host's main thread runs its loop.
TEST(SwiftAutoInitTest, TheStartWaitsForTheMainLoopToRun) {
    auto log = std::make_shared<tvmtest::RecordingLog>();
    Harness harness(withSettings({{"SdkKey", kSecretKey}}), log);
    auto task = harness.autoInit->start();
    // waitUntil polls without running the main loop, so the task can log but cannot yet reach the
    // target: the started line appears before the start happens.
    ASSERT_TRUE(tvmtest::waitUntil([&] { return !log->linesWith("Auto-init started.").empty(); }));
    EXPECT_TRUE(harness.target->calls().empty());
    // The task has not finished, because it is parked waiting for the main actor.
    EXPECT_FALSE(task.isFinished());

    // Running the main loop lets the parked part run, so the recorded call shows onMainThread as
    // true.
    ASSERT_TRUE(concurrency::MainLoop::shared().runUntil([&] { return task.isFinished(); }, 10s));
    const auto calls = harness.target->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].onMainThread);
}

// A run counts whether or not it started anything; every later trigger writes one line and does nothing.
TEST(SwiftAutoInitTest, ALaterTriggerIsIgnoredWithItsLineAndCallsNothing) {
    // The first run starts the target, finds no settings, or finds an empty key; each of these
    // outcomes must use up the one run.
    const PropertyListDictionary infos[] = {withSettings({{"SdkKey", kSecretKey}}), kNoSettings,
                                            withSettings({{"SdkKey", ""}})};
    for (const auto& info : infos) {
        auto log = std::make_shared<tvmtest::RecordingLog>();
        Harness harness(info, log);
        harness.runOnce();
        // The number of calls after the first run is 1 for the first info and 0 for the others;
        // the later triggers must not change it.
        const auto callsAfterFirst = harness.target->calls().size();
        // Clearing the log leaves only the lines written by the two later triggers.
        log->clear();

        harness.runOnce();
        harness.runOnce();
        const auto lines = log->lines();
        ASSERT_EQ(lines.size(), 2u);
        for (const auto& line : lines) {
            EXPECT_FALSE(line.error);
            EXPECT_EQ(line.tag, LogTag::lifecycle);
            EXPECT_EQ(line.message, "Auto-init called multiple times: ignoring subsequent calls.");
            EXPECT_TRUE(line.metadata.empty());
        }
        // Only the first run read the settings; a refused trigger never reaches the reader.
        EXPECT_EQ(harness.reader->reads.load(), 1);
        EXPECT_EQ(harness.target->calls().size(), callsAfterFirst);
    }
}

// Triggers racing from many tasks: exactly one runs, also while the winner is still waiting for the
// main actor.
TEST(SwiftAutoInitTest, RacingTriggersRunTheStartExactlyOnce) {
    constexpr int kTriggers = 8;
    auto log = std::make_shared<tvmtest::RecordingLog>();
    Harness harness(withSettings({{"SdkKey", kSecretKey}}), log);
    std::vector<concurrency::TaskHandle<void>> tasks;
    // All eight triggers are spawned before the main loop runs, so the winner is still waiting for
    // the main actor while the other seven are refused.
    for (int i = 0; i < kTriggers; ++i) tasks.push_back(harness.autoInit->start());
    // Seven refusal lines, seen without pumping the loop, show that each loser was refused while
    // the winner was still waiting.
    ASSERT_TRUE(tvmtest::waitUntil([&] {
        return log->linesWith("Auto-init called multiple times: ignoring subsequent calls.").size() ==
               static_cast<std::size_t>(kTriggers - 1);
    }));
    // Only then is the main loop run, until every task has ended.
    ASSERT_TRUE(concurrency::MainLoop::shared().runUntil(
        [&] {
            for (const auto& task : tasks)
                if (!task.isFinished()) return false;
            return true;
        },
        10s));
    EXPECT_EQ(harness.reader->reads.load(), 1);
    EXPECT_EQ(harness.target->calls().size(), 1u);
    EXPECT_EQ(log->linesWith("Auto-init started.").size(), 1u);
}

// Through the real logger: the level decides which lines reach the platform log, and how they look.
TEST(SwiftAutoInitTest, TheLevelGatesTheLinesAsWritten) {
    struct Entry {
        oslog::OSLogType type;
        std::string message;
        bool operator==(const Entry&) const = default;
    };
    struct Case {
        LogLevel level;
        PropertyListDictionary info;
        std::vector<Entry> expected;
        std::size_t calls;
    };
    const std::string skipped = "Auto-init skipped: no Tovenmark configuration found.";
    const std::string empty = "Auto-init skipped: SDK Key is empty.";
    const std::string started =
        "Auto-init started. [\"screenAutoCaptureUIKit\": \"true\", \"screenAutoCaptureSwiftUI\": \"false\", "
        "\"buttonAutoCaptureUIKit\": \"true\"]";
    const auto valid = withSettings({{"SdkKey", kSecretKey}, {"ScreenAutoCaptureSwiftUI", false}});
    const auto emptyKey = withSettings({{"SdkKey", ""}});
    // At info the lines carry the "[T-TVM] " prefix, and at debug they also carry the
    // "[LIFECYCLE]" tag. At error only the empty-key error line passes, and at none nothing
    // passes. The target still starts whenever the key is valid, whatever the level.
    const Case cases[] = {
        {LogLevel::info, kNoSettings, {{oslog::OSLogType::info, "[T-TVM] " + skipped}}, 0},
        {LogLevel::error, kNoSettings, {}, 0},
        {LogLevel::error, withSettings({{"SdkKey", 1}}), {}, 0},
        {LogLevel::debug, emptyKey, {{oslog::OSLogType::error, "[T-TVM][LIFECYCLE] " + empty}}, 0},
        {LogLevel::info, emptyKey, {{oslog::OSLogType::error, "[T-TVM] " + empty}}, 0},
        {LogLevel::error, emptyKey, {{oslog::OSLogType::error, "[T-TVM] " + empty}}, 0},
        {LogLevel::none, emptyKey, {}, 0},
        {LogLevel::info, valid, {{oslog::OSLogType::info, "[T-TVM] " + started}}, 1},
        {LogLevel::debug, valid, {{oslog::OSLogType::info, "[T-TVM][LIFECYCLE] " + started}}, 1},
        {LogLevel::error, valid, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(LogLevelRawValue(c.level)));
        auto sink = std::make_shared<oslog::CapturingLogSink>();
        oslog::ScopedLogSink installed(sink);
        // A draw above the sample keeps error lines local.
        auto log = std::make_shared<tvm::TovenmarkLog>(
            c.level, std::make_shared<tvm::OSLoggers>(), [](int) { return 99; }, tvm::SystemClock::shared());
        Harness harness(c.info, log);
        harness.runOnce();

        std::vector<Entry> written;
        for (const auto& entry : sink->entries()) {
            // Other subsystems are ignored, and every framework line must use the LIFECYCLE
            // category.
            if (entry.subsystem != "T-TVM") continue;
            EXPECT_EQ(entry.category, "LIFECYCLE");
            written.push_back({entry.type, entry.message});
        }
        // The comparison covers both the log type and the full text, in order.
        EXPECT_EQ(written, c.expected);
        EXPECT_EQ(harness.target->calls().size(), c.calls);
    }
}
