/*
 * Tests PropertyReader, which answers a key from one of three sources. The language key, in any
 * letter case, comes from a callback that is called on every read. Automatic property names, in
 * any case, come only from the session's snapshot. Any other key is looked up in the custom
 * persisted storage. Text reads (string and value) log a failure once under STORAGE and answer
 * nothing, while typed reads (number, boolean, date) return the storage error to the caller and
 * log nothing. The fixture wires a real UserDefaults in a temporary folder, the custom storage, a
 * session store, a language callback that counts its calls, and a capturing log sink.
 */
#include <stdlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PrivateSide/Common/DateTexts/DateFormatters.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Properties/PropertyReader.hpp"
#include "PrivateSide/Common/Session/SessionStorageImpl.hpp"
#include "PrivateSide/Common/Storage/PersistedStorageImpl.hpp"
#include "platform/foundation/TimeZone.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/oslog/LogSink.hpp"
#include "support/LogTestSupport.hpp"
#include "support/Wait.hpp"

using namespace tvm;
using foundation::Date;

namespace {

// Every type the reader accepts, so each key can be checked under all of them.
constexpr EmbeddedDataValueType kAllValueTypes[] = {
    EmbeddedDataValueType::string, EmbeddedDataValueType::doubleValue, EmbeddedDataValueType::boolean,
    EmbeddedDataValueType::dateTime};

// The single instant used for every date record below.
const Date kWinter = Date::fromTimeIntervalSince1970(1709647629);  // 2024-03-05T14:07:09Z

// What a typed read answered, failing the test when it failed.
template <typename T>
std::optional<T> answered(const std::expected<std::optional<T>, PersistedStorageError>& read) {
    // ADD_FAILURE is non-fatal, so the test goes on. Answering nothing on failure makes the
    // caller's comparison fail as well, unless nothing was expected.
    if (!read) ADD_FAILURE() << "the read failed: " << read.error().description();
    return read ? *read : std::nullopt;
}

// The error a typed read failed with; none when it succeeded.
template <typename T>
std::optional<PersistedStorageError> failure(const std::expected<T, PersistedStorageError>& read) {
    // The reverse of answered: it gives the error so a test can compare it, and nothing for a
    // successful read.
    return read ? std::nullopt : std::optional<PersistedStorageError>(read.error());
}

class PropertyReaderTest : public testing::Test {
protected:
    PropertyReaderTest() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tvm-reader-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        defaults = std::make_shared<foundation::UserDefaults>(folder_ / "defaults.plist");
        // The custom storage gets the class's own prefix, reserved keys and record aliases, so
        // reserved names are refused the way the reader's own checks expect.
        custom = std::make_shared<PersistedStorageImpl>(
            std::string(PersistedStorageImpl::customPrefix), defaults,
            PersistedStorageImpl::reservedPropertyKeys(), PersistedStorageImpl::internalRecordAliases());
        session = std::make_shared<SessionStorageImpl>();
        // The lock is needed because the threaded test calls this from reader threads while
        // setLanguage writes. Each call is counted so tests can prove when the language was
        // consulted and when it was not.
        auto language = [this] {
            std::lock_guard lock(languageMutex_);
            ++languageReads_;
            return language_;
        };
        reader = std::make_shared<PropertyReader>(custom, session, language,
                                                  tvmtest::makeFrameworkLog(LogLevel::info));
    }
    ~PropertyReaderTest() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    void setLanguage(std::string code) {
        std::lock_guard lock(languageMutex_);
        language_ = std::move(code);
    }
    int languageReads() {
        std::lock_guard lock(languageMutex_);
        return languageReads_;
    }
    std::vector<std::string> storageLines() const { return sink->messages("STORAGE"); }

    std::shared_ptr<oslog::CapturingLogSink> sink = std::make_shared<oslog::CapturingLogSink>();
    // Declared after the sink and before the reader, so the capturing sink is already installed
    // when the reader is built and when it first logs.
    oslog::ScopedLogSink installedSink{sink};
    std::filesystem::path folder_;
    std::shared_ptr<foundation::UserDefaults> defaults;
    std::shared_ptr<PersistedStorageImpl> custom;
    std::shared_ptr<SessionStorageImpl> session;
    std::shared_ptr<PropertyReader> reader;

private:
    std::mutex languageMutex_;
    std::string language_ = "FR-CA";
    int languageReads_ = 0;
};

}  // namespace

TEST_F(PropertyReaderTest, LanguageKeyInAnyCaseAnswersTheCurrentLanguageForEveryValueType) {
    for (const std::string key : {"T_Language", "t_language", "T_LANGUAGE"}) {
        EXPECT_EQ(reader->string(key), "FR-CA") << key;
        // Even under number, boolean or date types, the language key answers the language as plain
        // text.
        for (auto type : kAllValueTypes) EXPECT_EQ(reader->value(key, type), "FR-CA") << key << toRaw(type);
    }
    // Asked afresh on every read, never kept.
    setLanguage("PT-BR");
    EXPECT_EQ(reader->string("t_Language"), "PT-BR");
    // Three keys times five reads (one string read plus four typed value reads) make 15 calls, and
    // the read after the change makes 16, so no answer was reused.
    EXPECT_EQ(languageReads(), 16);
    // A look-alike is a custom key.
    EXPECT_EQ(reader->string("T_Language "), std::nullopt);
    EXPECT_TRUE(storageLines().empty());
}

TEST_F(PropertyReaderTest, AutomaticPropertiesComeFromTheSnapshotOnly) {
    // A record left under the automatic name in the store (written past the reserved-key check) must
    // never stand in for the snapshot.
    PersistedStorageImpl unchecked(std::string(PersistedStorageImpl::customPrefix), defaults, {});
    ASSERT_TRUE(unchecked.setString("Android", "platform").has_value());
    ASSERT_TRUE(unchecked.setString("Android", "PLATFORM").has_value());

    for (const std::string key : {"platform", "PLATFORM", "Platform"}) {
        // Before any snapshot the automatic names answer nothing, even though records exist under
        // exactly these names.
        EXPECT_EQ(reader->string(key), std::nullopt) << key;
        for (auto type : kAllValueTypes) EXPECT_EQ(reader->value(key, type), std::nullopt) << key;
    }

    session->setAutomaticPropertiesSnapshot(
        {{AutomaticProperties::platform, "iOS"}, {AutomaticProperties::deviceModel, "iPhone15,2"}});
    for (const std::string key : {"platform", "PLATFORM", "Platform"}) {
        EXPECT_EQ(reader->string(key), "iOS") << key;
        for (auto type : kAllValueTypes) EXPECT_EQ(reader->value(key, type), "iOS") << key;
    }
    // The requested type does not apply to snapshot values: the model text comes back unchanged
    // even when asked for as a number.
    EXPECT_EQ(reader->value("device_model", EmbeddedDataValueType::doubleValue), "iPhone15,2");
    EXPECT_EQ(reader->string("DEVICE_ID"), std::nullopt);  // not in this snapshot
    // Snapshot reads never call the language callback.
    EXPECT_EQ(languageReads(), 0);
    EXPECT_TRUE(storageLines().empty());
}

TEST_F(PropertyReaderTest, CustomRecordsAreWrittenAsTextByValueType) {
    // Dates are written in the device's zone as the local formatter took it on first use.
    struct DeviceZone {
        DeviceZone() {
            foundation::TimeZone::setCurrent(foundation::TimeZone::fromIdentifier("Europe/Berlin").value());
            resetLocalDateTimeFormatterForTesting();
        }
        ~DeviceZone() {
            foundation::TimeZone::resetCurrent();
            resetLocalDateTimeFormatterForTesting();
        }
    } berlin;
    ASSERT_TRUE(custom->setString("gold", "plan").has_value());
    ASSERT_TRUE(custom->setNumber(42, "seats").has_value());
    ASSERT_TRUE(custom->setNumber(0.1, "ratio").has_value());
    ASSERT_TRUE(custom->setBool(true, "vip").has_value());
    ASSERT_TRUE(custom->setBool(false, "trial").has_value());
    ASSERT_TRUE(custom->setDate(kWinter, "signup").has_value());
    ASSERT_TRUE(custom->setString("lower", "Plan_").has_value());

    struct Case {
        std::string key;
        EmbeddedDataValueType type;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases = {
        {"plan", EmbeddedDataValueType::string, "gold"},
        {"seats", EmbeddedDataValueType::doubleValue, "42.0"},
        {"ratio", EmbeddedDataValueType::doubleValue, "0.1"},
        {"vip", EmbeddedDataValueType::boolean, "true"},
        {"trial", EmbeddedDataValueType::boolean, "false"},
        {"signup", EmbeddedDataValueType::dateTime, "2024-03-05T15:07:09"},  // Berlin wall clock, no offset
        {"Plan_", EmbeddedDataValueType::string, "lower"},
        {"plan_", EmbeddedDataValueType::string, std::nullopt},  // custom keys keep their case
        {"absent", EmbeddedDataValueType::string, std::nullopt},
        {"absent", EmbeddedDataValueType::doubleValue, std::nullopt},
        {"absent", EmbeddedDataValueType::boolean, std::nullopt},
        {"absent", EmbeddedDataValueType::dateTime, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reader->value(c.key, c.type), c.text) << c.key << " " << toRaw(c.type);
    EXPECT_EQ(reader->string("plan"), "gold");
    EXPECT_EQ(reader->string("absent"), std::nullopt);
    EXPECT_TRUE(storageLines().empty());  // absent is no error
}

TEST_F(PropertyReaderTest, FailedTextReadsAreLoggedOnceAndAnswerNothing) {
    ASSERT_TRUE(custom->setNumber(42, "seats").has_value());
    ASSERT_TRUE(custom->setDate(kWinter, "signup").has_value());
    struct Case {
        std::string key;
        std::optional<EmbeddedDataValueType> type;  // none: `string`
        std::string line;
    };
    const std::vector<Case> cases = {
        {"seats", EmbeddedDataValueType::string,
         "[T-TVM] Failed to get \"seats\" property: Property accessed as STRING but stored as NUMBER."},
        {"seats", std::nullopt,
         "[T-TVM] Failed to get \"seats\" property: Property accessed as STRING but stored as NUMBER."},
        {"signup", EmbeddedDataValueType::doubleValue,
         "[T-TVM] Failed to get \"signup\" property: Property accessed as NUMBER but stored as DATE."},
        {"seats", EmbeddedDataValueType::boolean,
         "[T-TVM] Failed to get \"seats\" property: Property accessed as BOOL but stored as NUMBER."},
        {"seats", EmbeddedDataValueType::dateTime,
         "[T-TVM] Failed to get \"seats\" property: Property accessed as DATE but stored as NUMBER."},
        {"", std::nullopt, "[T-TVM] Failed to get property: Key cannot be empty."},
        {"", EmbeddedDataValueType::dateTime, "[T-TVM] Failed to get property: Key cannot be empty."},
        {"internal.T_Language", std::nullopt,
         "[T-TVM] Failed to get \"internal.T_Language\" property: Key is reserved and cannot be used as a "
         "custom property."},
    };
    for (const Case& c : cases) {
        // Clearing the sink before each read lets the check below prove that each failed read logs
        // exactly one line.
        sink->clear();
        // Cases without a type go through string(), so both text entry points are shown to log in
        // the same form.
        const auto text = c.type ? reader->value(c.key, *c.type) : reader->string(c.key);
        EXPECT_EQ(text, std::nullopt) << c.line;
        EXPECT_EQ(storageLines(), std::vector<std::string>{c.line});
    }
}

TEST_F(PropertyReaderTest, TypedReadsAnswerCustomRecordsAndLeaveErrorsToTheCaller) {
    ASSERT_TRUE(custom->setNumber(42, "seats").has_value());
    ASSERT_TRUE(custom->setBool(true, "vip").has_value());
    ASSERT_TRUE(custom->setDate(kWinter, "signup").has_value());
    ASSERT_TRUE(custom->setString("gold", "plan").has_value());
    session->setAutomaticPropertiesSnapshot({{AutomaticProperties::platform, "iOS"}});

    EXPECT_EQ(answered(reader->number("seats")), 42.0);
    EXPECT_EQ(answered(reader->boolean("vip")), true);
    EXPECT_EQ(answered(reader->date("signup")), kWinter);
    // An absent record is a successful read with no value, not an error.
    EXPECT_EQ(answered(reader->number("absent")), std::nullopt);

    // typeMismatch takes the accessed type first and the stored type second, matching the order in
    // the logged text above.
    EXPECT_EQ(failure(reader->number("plan")), PersistedStorageError::typeMismatch("NUMBER", "STRING"));
    EXPECT_EQ(failure(reader->boolean("seats")), PersistedStorageError::typeMismatch("BOOL", "NUMBER"));
    EXPECT_EQ(failure(reader->date("")), PersistedStorageError::emptyKey());
    // The language and the automatic properties are not typed values: the custom storage refuses them.
    EXPECT_EQ(failure(reader->number("t_language")), PersistedStorageError::reservedKey("t_language"));
    EXPECT_EQ(failure(reader->boolean("Platform")), PersistedStorageError::reservedKey("Platform"));
    // Typed reads never go through the language path, so the callback is not called.
    EXPECT_EQ(languageReads(), 0);
    // Typed reads hand their errors back and log nothing.
    EXPECT_TRUE(storageLines().empty());
}

TEST_F(PropertyReaderTest, ReadsFromManyThreadsWhileTheSessionAndLanguageChange) {
    ASSERT_TRUE(custom->setString("gold", "plan").has_value());
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::vector<std::thread> readers;
    // Four readers loop until stop is set, each checking the platform, the language and one custom
    // record on every pass.
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const auto platform = reader->string("PLATFORM");
                // The platform may be absent until the first snapshot is set, so only a value
                // other than the two the writer sets counts as wrong.
                if (platform && *platform != "iOS" && *platform != "iPadOS") ++unexpected;
                const auto language = reader->value("T_LANGUAGE", EmbeddedDataValueType::boolean);
                // Read under the boolean type, the language is still plain text, and only FR-CA
                // (the starting value) or EN should ever appear.
                if (language != "EN" && language != "FR-CA") ++unexpected;
                if (reader->string("plan") != "gold") ++unexpected;
            }
        });
    }
    int round = 0;
    // Odd rounds set iOS and EN, even rounds set iPadOS and FR-CA. The writer stops after at least
    // 50 rounds and once readers have made at least 500 language reads, which shows that the reads
    // overlapped the changes.
    const bool overlapped = tvmtest::waitUntil([&] {
        ++round;
        session->setAutomaticPropertiesSnapshot(
            {{AutomaticProperties::platform, round % 2 ? "iOS" : "iPadOS"}});
        setLanguage(round % 2 ? "EN" : "FR-CA");
        return languageReads() >= 500 && round >= 50;
    });
    // The readers are stopped and joined before the counters are checked, so no read is still
    // running.
    stop = true;
    for (auto& thread : readers) thread.join();
    EXPECT_TRUE(overlapped);
    EXPECT_EQ(unexpected.load(), 0);
}
