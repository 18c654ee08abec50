/*
 * Tests that the embedded-data processor resolves each item's source key to text under its
 * destination key. Values are read through a PropertyReader that combines a custom persisted
 * store, a session snapshot of automatic properties and a fixed language. The fixture writes the
 * custom store to a user-defaults file in a fresh temporary folder and sets the current time zone
 * to Berlin, then undoes both on teardown. Each case starts with a cleared log. It checks both the
 * resolved values and the error line logged for every item that has no value.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PrivateSide/ActionModel/EmbeddedDataProcessor.hpp"
#include "PrivateSide/Common/Properties/PropertyReader.hpp"
#include "PrivateSide/Common/Session/SessionStorageImpl.hpp"
#include "PrivateSide/Common/Storage/PersistedStorageImpl.hpp"
#include "platform/foundation/TimeZone.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/RecordingLog.hpp"

using namespace tvm;
using Type = EmbeddedDataValueType;

namespace {

// Builds an item from its source key and value type plus its destination key.
EmbeddedDataItem item(std::string source, Type type, std::string destination) {
    return {{std::move(source), type}, {std::move(destination)}};
}

/// Host properties in a user-defaults file of the test's own, read through the framework's reader.
class EmbeddedDataProcessorTest : public testing::Test {
protected:
    EmbeddedDataProcessorTest() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tvm-embedded-XXXXXX").string();
        // mkdtemp replaces the X's of the pattern in place, which is why the string's own buffer
        // is passed.
        folder_ = ::mkdtemp(pattern.data());
        auto defaults = std::make_shared<foundation::UserDefaults>(folder_ / "defaults.plist");
        custom = std::make_shared<PersistedStorageImpl>(
            std::string(PersistedStorageImpl::customPrefix), defaults,
            PersistedStorageImpl::reservedPropertyKeys(), PersistedStorageImpl::internalRecordAliases());
        // The session snapshot holds one automatic property, the device id.
        session->setAutomaticPropertiesSnapshot({{AutomaticProperties::deviceId, "device-7"}});
        auto reader = std::make_shared<PropertyReader>(
            custom, session, [] { return std::string("PT-BR"); }, log);
        processor = std::make_shared<EmbeddedDataProcessorImpl>(reader, log);
        // Berlin is one hour ahead of UTC on the stored date, so 14:07:09Z is expected as
        // 15:07:09.
        foundation::TimeZone::setCurrent(foundation::TimeZone::fromIdentifier("Europe/Berlin").value());
    }
    // The time zone is process-wide, so it is restored before the temporary folder is removed.
    ~EmbeddedDataProcessorTest() override {
        foundation::TimeZone::resetCurrent();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::filesystem::path folder_;
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<PersistedStorageImpl> custom;
    std::shared_ptr<SessionStorageImpl> session = std::make_shared<SessionStorageImpl>();
    std::shared_ptr<EmbeddedDataProcessorImpl> processor;
};

struct ProcessorCase {
    const char* name;
    std::vector<EmbeddedDataItem> items;
    EmbeddedDataValues expected;
    std::vector<std::pair<std::string, std::string>> unresolved;  // (sourceKey, valueType) of each error line
};

}  // namespace

TEST_F(EmbeddedDataProcessorTest, ResolvesEachItemInOrderAndLogsWhatHasNoValue) {
    ASSERT_TRUE(custom->setString("gold", "tier"));
    ASSERT_TRUE(custom->setString("silver", "oldTier"));
    ASSERT_TRUE(custom->setNumber(3, "seats"));
    ASSERT_TRUE(custom->setNumber(0.25, "share"));
    ASSERT_TRUE(custom->setNumber(1, "flagAsNumber"));
    ASSERT_TRUE(custom->setBool(true, "trial"));
    ASSERT_TRUE(
        custom->setDate(foundation::Date::fromTimeIntervalSince1970(1709647629), "signup"));  // 14:07:09Z

    // Numbers come out with at least one decimal (3 as "3.0") and truth values as "true". A number
    // stored under a key read as boolean stays unresolved. Any letter case of the language or of
    // an automatic property resolves regardless of the item's type.
    const std::vector<ProcessorCase> cases{
        {"nothing to resolve", {}, {}, {}},
        {"each value type",
         {item("tier", Type::string, "t"), item("seats", Type::doubleValue, "s"),
          item("share", Type::doubleValue, "q"), item("trial", Type::boolean, "b"),
          item("signup", Type::dateTime, "d")},
         {{"t", "gold"}, {"s", "3.0"}, {"q", "0.25"}, {"b", "true"}, {"d", "2024-03-05T15:07:09"}},
         {}},
        {"the last item wins",
         {item("oldTier", Type::string, "tier"), item("tier", Type::string, "tier")},
         {{"tier", "gold"}},
         {}},
        {"an unresolved later item leaves the earlier value",
         {item("tier", Type::string, "tier"), item("absent", Type::string, "tier")},
         {{"tier", "gold"}},
         {{"absent", "string"}}},
        {"the language in any letter case, whatever the type",
         {item("t_LANGUAGE", Type::dateTime, "lang"), item("T_Language", Type::boolean, "lang2")},
         {{"lang", "PT-BR"}, {"lang2", "PT-BR"}},
         {}},
        {"an automatic property in any letter case",
         {item("Device_Id", Type::doubleValue, "device")},
         {{"device", "device-7"}},
         {}},
        {"a truth value stored as a number",
         {item("flagAsNumber", Type::boolean, "flag"), item("tier", Type::string, "t")},
         {{"t", "gold"}},
         {{"flagAsNumber", "boolean"}}},
        {"every unresolved item has its own line",
         {item("absent", Type::dateTime, "a"), item("absent", Type::dateTime, "a")},
         {},
         {{"absent", "dateTime"}, {"absent", "dateTime"}}},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        // Results map destination to text; a later item overwrites an earlier one with the same
        // destination, but an unresolved item leaves it alone.
        EXPECT_EQ(processor->process(c.items), c.expected);

        std::vector<std::pair<std::string, std::string>> unresolved;
        for (const auto& line : log->linesWith("Failed to resolve embedded data value")) {
            EXPECT_TRUE(line.error);
            EXPECT_TRUE(line.sendRemote);
            EXPECT_EQ(line.tag, LogTag::voc);
            // Each error line carries exactly the source key and the value type's name, in that
            // order.
            ASSERT_EQ(line.metadata.size(), 2u);
            EXPECT_EQ(line.metadata[0].first, "sourceKey");
            EXPECT_EQ(line.metadata[1].first, "valueType");
            unresolved.emplace_back(line.metadata[0].second, line.metadata[1].second);
        }
        // Duplicates are kept, so two unresolved items log two lines.
        EXPECT_EQ(unresolved, c.unresolved);
    }
}
