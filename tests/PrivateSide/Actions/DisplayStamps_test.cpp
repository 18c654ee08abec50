/*
 * Tests of DisplayStamps, which writes the clock's current date into internal storage under
 * "lastInterceptImpression:<id>" or "surveyTaken:<id>", with a later stamp under the same key
 * replacing the earlier one. The first test uses the real PersistedStorageImpl over a UserDefaults
 * file in the temporary directory and a clock whose time the test moves. The second uses a storage
 * whose every write fails, and checks that the failure yields exactly one STORAGE log line naming
 * the key and the operation, and is otherwise swallowed.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include "PrivateSide/Actions/DisplayStamps.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Storage/PersistedStorageImpl.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/oslog/LogSink.hpp"
#include "support/FakeClock.hpp"
#include "support/LogTestSupport.hpp"

using namespace tvm;
namespace fs = std::filesystem;

namespace {

// A storage whose writes fail, as a full disk or an unusable key would.
class FailingStorage final : public PersistedStorage {
public:
    using Result = std::expected<void, PersistedStorageError>;
    Result setString(const std::string&, const std::string&) override { return fail(); }
    Result setBool(bool, const std::string&) override { return fail(); }
    Result setNumber(double, const std::string&) override { return fail(); }
    Result setDate(foundation::Date, const std::string&) override { return fail(); }
    std::expected<std::optional<std::string>, PersistedStorageError> getString(
        const std::string&) const override {
        return std::nullopt;
    }
    std::expected<std::optional<bool>, PersistedStorageError> getBool(const std::string&) const override {
        return std::nullopt;
    }
    std::expected<std::optional<double>, PersistedStorageError> getNumber(const std::string&) const override {
        return std::nullopt;
    }
    std::expected<std::optional<foundation::Date>, PersistedStorageError> getDate(
        const std::string&) const override {
        return std::nullopt;
    }
    Result remove(const std::string&) override { return fail(); }
    Result validateKey(const std::string&) const override { return {}; }

private:
    static Result fail() { return std::unexpected(PersistedStorageError::coding("disk full")); }
};

}  // namespace

TEST(DisplayStamps, WriteTheCurrentDateUnderEachKeyAndOverwrite) {
    // The process id in the file name keeps concurrent test processes from sharing one defaults
    // file.
    const fs::path file = fs::temp_directory_path() / ("tvm-stamps-" + std::to_string(::getpid()) + ".plist");
    auto defaults = std::make_shared<foundation::UserDefaults>(file);
    auto internal = std::make_shared<PersistedStorageImpl>(std::string(PersistedStorageImpl::internalPrefix),
                                                           defaults, std::set<std::string>{});
    // Read through the clock by reference, so changing it changes the date of the next stamp.
    double now = 1000;
    DisplayStamps stamps(internal, TovenmarkLog::shared(),
                         tvmtest::readingClock([&] { return foundation::Date(now); }));

    stamps.stampImpression("I1");
    stamps.stampSurveyTaken("S1");
    now = 2000;
    // Same key again, one clock tick later, so the stored date must become 2000.
    stamps.stampImpression("I1");

    EXPECT_EQ(internal->getDate("lastInterceptImpression:I1").value(), foundation::Date(2000));
    EXPECT_EQ(internal->getDate("surveyTaken:S1").value(), foundation::Date(1000));
    // Stored as the framework's own records, typed "DATE".
    EXPECT_TRUE(defaults->data("com.tovenmark.tvmsdk.internal.lastInterceptImpression:I1").has_value());
    std::error_code ignored;
    // Removal errors are discarded so cleanup can never throw.
    fs::remove(file, ignored);
}

TEST(DisplayStamps, AFailedWriteIsLoggedOnceAndIgnored) {
    auto sink = std::make_shared<oslog::CapturingLogSink>();
    oslog::ScopedLogSink scoped(sink);
    auto logger = tvmtest::makeFrameworkLog(LogLevel::info);
    // stampSurveyTaken returns normally even though the write fails.
    DisplayStamps stamps(std::make_shared<FailingStorage>(), logger, SystemClock::shared());
    stamps.stampSurveyTaken("S9");
    // Exactly one line, so the failure is neither retried nor logged twice.
    const auto lines = sink->messages("STORAGE");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("surveyTaken:S9"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("set"), std::string::npos) << lines[0];
}
