/*
 * Checks that logStorageError turns each PersistedStorageError into one storage-tagged line naming
 * the operation and, when there is one, the quoted key. The first test drives a recording logger
 * once per error kind. The second goes through a real TovenmarkLog whose OS output lands in a
 * capturing sink and whose remote error log records forwarded lines, showing that the log level
 * gates local output but not forwarding.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Storage/LogStorageError.hpp"
#include "platform/oslog/LogSink.hpp"
#include "support/RecordingRemoteLog.hpp"
#include "support/StorageTestSupport.hpp"
#include "support/Wait.hpp"

using namespace tvm;
using storagetest::LoggedLine;

TEST(LogStorageError, EachErrorHasItsOneLine) {
    struct Case {
        PersistedStorageError error;
        std::string key;
        StorageOperation operation;
        std::string line;
    };
    // In the last case the empty key drops the quoted name from the sentence; the other cases keep
    // it and append the error's own text.
    const std::vector<Case> cases = {
        {PersistedStorageError::reservedKey("SDK_VERSION"), "SDK_VERSION", StorageOperation::set,
         "Failed to set \"SDK_VERSION\" property: Key is reserved and cannot be used as a custom property."},
        {PersistedStorageError::coding("bad bytes"), "k", StorageOperation::get,
         "Failed to get \"k\" property: bad bytes"},
        {PersistedStorageError::typeMismatch("DATE", "NUMBER"), "k", StorageOperation::remove,
         "Failed to remove \"k\" property: Property accessed as DATE but stored as NUMBER."},
        {PersistedStorageError::emptyKey(), "", StorageOperation::get,
         "Failed to get property: Key cannot be empty."},
    };
    for (const Case& c : cases) {
        // A fresh logger per case, so the one-element comparison proves exactly one line per call.
        tvmtest::RecordingLog logger;
        logStorageError(c.error, c.key, c.operation, logger);
        EXPECT_EQ(logger.lines(), (std::vector<LoggedLine>{{true, LogTag::storage, c.line, {}, true}}))
            << c.error.description();
    }
}

TEST(LogStorageError, WritesThroughTheLoggerAndStillForwardsWhenTheLevelSilencesLines) {
    auto sink = std::make_shared<oslog::CapturingLogSink>();
    oslog::ScopedLogSink installed(sink);
    auto remote = std::make_shared<tvmtest::RecordingRemoteLog>();
    // Every draw is 0, so every forwarded line is sampled in.
    TovenmarkLog log(
        LogLevel::info, std::make_shared<OSLoggers>(), [](int) { return 0; }, SystemClock::shared());
    log.setRemoteErrorLog(remote);

    const auto mismatch = PersistedStorageError::typeMismatch("BOOL", "STRING");
    const std::string message =
        "Failed to get \"plan\" property: Property accessed as BOOL but stored as STRING.";
    logStorageError(mismatch, "plan", StorageOperation::get, log);
    EXPECT_EQ(
        sink->entries(),
        (std::vector<oslog::LogEntry>{{oslog::OSLogType::error, "T-TVM", "STORAGE", "[T-TVM] " + message}}));
    // Forwarding is polled for rather than checked at once, since the remote line may arrive after
    // the call returns.
    ASSERT_TRUE(tvmtest::waitUntil([&] { return remote->lines().size() == 1; }));

    // At level none the next error adds nothing to the sink, whose count stays one, yet it is
    // still forwarded with the storage tag.
    log.setLogLevel(LogLevel::none);
    logStorageError(PersistedStorageError::emptyKey(), "", StorageOperation::set, log);
    ASSERT_TRUE(tvmtest::waitUntil([&] { return remote->lines().size() == 2; }));
    EXPECT_EQ(sink->entries().size(), 1u);
    std::vector<std::pair<std::string, LogTag>> forwarded;
    for (const auto& line : remote->lines()) forwarded.emplace_back(line.message, line.tag);
    EXPECT_EQ(forwarded, (std::vector<std::pair<std::string, LogTag>>{
                             {message, LogTag::storage},
                             {"Failed to set property: Key cannot be empty.", LogTag::storage}}));
}
