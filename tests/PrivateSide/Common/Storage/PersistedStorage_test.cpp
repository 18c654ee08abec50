/*
 * Exercises PersistedStorageImpl, which wraps each typed value in a small property-list record
 * holding a type name and the value, and saves the encoded bytes in a user-defaults store under
 * its prefix, a dot and the key. The fixture gives each test a custom and an internal storage over
 * one defaults file in a temporary folder, plus helpers that plant or read raw entries under the
 * same prefixed keys. The tests cover round trips per type, type mismatches, empty and reserved
 * keys, custom keys that would alias internal entries, and malformed records, which must fail with
 * a coding error and stay as they were. They also cover concurrent access and the two process-wide
 * shared instances.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "PrivateSide/Common/Storage/InternalStorageKeys.hpp"
#include "PrivateSide/Common/Storage/LogStorageError.hpp"
#include "PrivateSide/Common/Storage/PersistedStorageImpl.hpp"
#include "PrivateSide/Common/Storage/StoredProperty.hpp"
#include "platform/foundation/PropertyListSerialization.hpp"
#include "support/StorageTestSupport.hpp"

using namespace tvm;
using foundation::Date;
using foundation::PropertyListArray;
using foundation::PropertyListData;
using foundation::PropertyListDictionary;
using foundation::PropertyListValue;
using storagetest::fromHex;
using storagetest::LoggedLine;

namespace {

// The platform encoder's own bytes for the text gold.
constexpr std::string_view kGoldRecord =
    "62 70 6c 69 73 74 30 30 d2 01 02 03 04 54 74 79 70 65 55 76 61 6c 75 65 56 53 54 52 49 4e 47 "
    "54 67 6f 6c 64 08 0d 12 18 1f 00 00 00 00 00 00 01 01 00 00 00 00 00 00 00 05 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 24";

// The helpers bypass the storage's own encoding, so tests can plant entries the storage would
// never write and compare exact bytes.
class PersistedStorageTest : public ::testing::Test {
protected:
    // A record written by someone else under the custom key `key`.
    void storeRaw(const std::string& key, PropertyListValue value) {
        // storedKey yields the full defaults key, so the planted value sits exactly where the
        // custom storage reads and removes.
        ASSERT_TRUE(storages.defaults->set(std::move(value), storages.custom.storedKey(key)));
    }
    void storeRecord(const std::string& key, PropertyListDictionary record) {
        // The general platform serializer can encode any dictionary, including records with
        // missing, extra or wrongly typed entries.
        const auto bytes = foundation::PropertyListSerialization::data(record);
        ASSERT_TRUE(bytes.has_value());
        storeRaw(key, *bytes);
    }
    // Answers nullopt when the key has no data entry, which lets tests check both byte-exact
    // contents and absence after a remove.
    std::optional<PropertyListData> rawCustom(const std::string& key) const {
        return storages.defaults->data(storages.custom.storedKey(key));
    }

    // Declared before storages because members are initialised in declaration order and storages
    // is built from folder.path().
    storagetest::TemporaryFolder folder;
    storagetest::Storages storages{folder.path() / "defaults.plist"};
    tvmtest::RecordingLog logger;
};

}  // namespace

TEST_F(PersistedStorageTest, ATextIsStoredAsOneRecordUnderThePrefixedKeyAndReadBack) {
    // Setters take the value first and the key second.
    ASSERT_TRUE(storages.custom.setString("gold", "plan").has_value());

    const auto all = storages.defaults->dictionaryRepresentation();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.begin()->first, "com.tovenmark.tvmsdk.plan");
    ASSERT_NE(all.begin()->second.data(), nullptr);
    // A byte-for-byte comparison with the platform encoder's output, so any change in how records
    // are encoded fails here.
    EXPECT_EQ(*all.begin()->second.data(), fromHex(kGoldRecord));
    EXPECT_EQ(storagetest::stored(storages.custom.getString("plan")), std::optional<std::string>("gold"));

    // Keys are case-sensitive: Plan is another record.
    EXPECT_EQ(storagetest::stored(storages.custom.getString("Plan")), std::optional<std::string>());
}

TEST_F(PersistedStorageTest, ReadingAsAnotherTypeIsATypeMismatchAndLeavesTheRecord) {
    ASSERT_TRUE(storages.custom.setString("gold", "plan").has_value());

    // A read as the wrong type is an error, not an empty answer; the mismatch lists the requested
    // type first and the stored type second.
    const auto asBool = storages.custom.getBool("plan");
    ASSERT_FALSE(asBool.has_value());
    EXPECT_EQ(asBool.error(), PersistedStorageError::typeMismatch("BOOL", "STRING"));
    logStorageError(asBool.error(), "plan", StorageOperation::get, logger);
    EXPECT_EQ(
        logger.lines(),
        (std::vector<LoggedLine>{{true,
                                  LogTag::storage,
                                  "Failed to get \"plan\" property: Property accessed as BOOL but stored "
                                  "as STRING.",
                                  {},
                                  true}}));
    // The failed read leaves the stored bytes untouched.
    EXPECT_EQ(rawCustom("plan"), fromHex(kGoldRecord));

    // Another setter replaces the record whatever it held.
    ASSERT_TRUE(storages.custom.setNumber(3, "plan").has_value());
    EXPECT_EQ(storagetest::stored(storages.custom.getNumber("plan")), std::optional<double>(3.0));
    // After the overwrite the stored type is NUMBER, so a string read now mismatches the other way
    // round.
    EXPECT_EQ(storagetest::failure(storages.custom.getString("plan")),
              PersistedStorageError::typeMismatch("STRING", "NUMBER"));
}

TEST_F(PersistedStorageTest, EveryTypeRoundTripsAndAbsentKeysAnswerNoValue) {
    ASSERT_TRUE(storages.custom.setBool(false, "flag").has_value());
    ASSERT_TRUE(storages.custom.setNumber(-0.0, "zero").has_value());
    ASSERT_TRUE(storages.custom.setNumber(std::nan(""), "nan").has_value());
    ASSERT_TRUE(storages.custom.setDate(Date(-6'342'969'600.5), "old").has_value());  // 1800, a fraction

    EXPECT_EQ(storagetest::stored(storages.custom.getBool("flag")), std::optional<bool>(false));
    const auto zero = storages.custom.getNumber("zero");
    // Getters answer an expected holding an optional: the outer level reports success, the inner
    // one whether a record exists, so both are checked before the double dereference.
    ASSERT_TRUE(zero.has_value() && zero->has_value());
    // -0.0 compares equal to 0.0, so only the sign bit proves the negative zero survived the round
    // trip.
    EXPECT_TRUE(std::signbit(**zero));
    const auto nan = storages.custom.getNumber("nan");
    ASSERT_TRUE(nan.has_value() && nan->has_value());
    // NaN never equals itself, so isnan is the only usable check.
    EXPECT_TRUE(std::isnan(**nan));
    EXPECT_EQ(storagetest::stored(storages.custom.getDate("old")),
              std::optional<Date>(Date(-6'342'969'600.5)));

    // flagx begins with the stored key flag, showing that lookup matches the whole key and not a
    // prefix.
    for (const char* key : {"never", "flagx"}) {
        EXPECT_EQ(storagetest::stored(storages.custom.getString(key)), std::optional<std::string>());
        // An absent key answers no value for every type, never a type mismatch.
        EXPECT_EQ(storagetest::stored(storages.custom.getBool(key)), std::optional<bool>());
        EXPECT_EQ(storagetest::stored(storages.custom.getNumber(key)), std::optional<double>());
        EXPECT_EQ(storagetest::stored(storages.custom.getDate(key)), std::optional<Date>());
    }
}

TEST_F(PersistedStorageTest, AnEmptyKeyIsRefusedByBothStoragesForEveryOperation) {
    for (PersistedStorageImpl* storage : {&storages.custom, &storages.internal}) {
        // Names the storage in any failure message, since both storages run the same checks.
        SCOPED_TRACE(storage->prefix());
        const auto empty = PersistedStorageError::emptyKey();
        EXPECT_EQ(storagetest::failure(storage->setString("v", "")), empty);
        EXPECT_EQ(storagetest::failure(storage->setBool(true, "")), empty);
        EXPECT_EQ(storagetest::failure(storage->setNumber(1, "")), empty);
        EXPECT_EQ(storagetest::failure(storage->setDate(Date(1), "")), empty);
        EXPECT_EQ(storagetest::failure(storage->getString("")), empty);
        EXPECT_EQ(storagetest::failure(storage->getBool("")), empty);
        EXPECT_EQ(storagetest::failure(storage->getNumber("")), empty);
        EXPECT_EQ(storagetest::failure(storage->getDate("")), empty);
        EXPECT_EQ(storagetest::failure(storage->remove("")), empty);
        EXPECT_EQ(storagetest::failure(storage->validateKey("")), empty);
    }
    // None of the refused calls wrote anything.
    EXPECT_TRUE(storages.defaults->dictionaryRepresentation().empty());
    // With an empty key the message leaves out the quoted name entirely.
    EXPECT_EQ(PersistedStorageError::emptyKey().logMessage("set", ""),
              "Failed to set property: Key cannot be empty.");
}

TEST_F(PersistedStorageTest, ReservedNamesAreRefusedInAnyCaseByTheCustomStorageOnly) {
    // The mixed-case spellings show that the check ignores letter case, and the last entry differs
    // from SDK_VERSION only in its escaped first character yet is still refused.
    const std::vector<std::string> reserved = {"SDK_VERSION",  "APP_VERSION", "DEVICE_ID",
                                               "device_model", "Platform",    "operating_system",
                                               "T_LANGUAGE",   "t_language",  "\u017FDK_VERSION"};
    for (const std::string& key : reserved) {
        SCOPED_TRACE(key);
        const auto refused = PersistedStorageError::reservedKey(key);
        EXPECT_EQ(storagetest::failure(storages.custom.setString("x", key)), refused);
        EXPECT_EQ(storagetest::failure(storages.custom.getString(key)), refused);
        EXPECT_EQ(storagetest::failure(storages.custom.remove(key)), refused);

        // The internal storage accepts every one of these names for set, get and remove, leaving
        // the defaults empty again afterwards.
        ASSERT_TRUE(storages.internal.setString("x", key).has_value());
        EXPECT_EQ(storagetest::stored(storages.internal.getString(key)), std::optional<std::string>("x"));
        ASSERT_TRUE(storages.internal.remove(key).has_value());
    }
    EXPECT_TRUE(storages.defaults->dictionaryRepresentation().empty());
    // Near misses are ordinary properties.
    for (const char* key : {"SDK_VERSION ", "PLATFORMS", "T_Lang"}) {
        // A trailing space, extra letters or a shortened name make the key an ordinary property,
        // so reservation compares whole names.
        EXPECT_TRUE(storages.custom.validateKey(key).has_value()) << key;
    }
}

// The internal prefix is the custom prefix plus ".internal", so these custom keys would name the very
// entries of the framework's saved language and display stamps.
// The prefixed key is made in place for short keys and on the heap for long ones: both land where
// `storedKey` says, and read and remove that entry.
TEST_F(PersistedStorageTest, KeysOfEveryLengthLandUnderThePrefixedKey) {
    // The custom prefix seen in the stored keys has 20 characters, so with its dot this is 21; key
    // lengths 74, 75 and 76 then give stored keys of 95, 96 and 97 characters, straddling 96, with
    // 1 and 1000 at the extremes.
    const std::size_t prefixed = PersistedStorageImpl::customPrefix.size() + 1;
    for (const std::size_t length :
         {std::size_t{1}, 96 - prefixed - 1, 96 - prefixed, 96 - prefixed + 1, std::size_t{1000}}) {
        const std::string key(length, 'k');
        SCOPED_TRACE(length);
        ASSERT_TRUE(storages.custom.setString("gold", key).has_value());
        const auto raw = rawCustom(key);
        ASSERT_TRUE(raw.has_value());
        EXPECT_EQ(*raw, fromHex(kGoldRecord));
        EXPECT_EQ(storagetest::stored(storages.custom.getString(key)), std::optional<std::string>("gold"));
        ASSERT_TRUE(storages.custom.remove(key).has_value());
        // After remove no data entry is left under the key, so the next length starts from an
        // empty store.
        EXPECT_FALSE(rawCustom(key).has_value());
    }
    EXPECT_TRUE(storages.defaults->dictionaryRepresentation().empty());
}

TEST_F(PersistedStorageTest, CustomKeysThatWouldLandOnTheFrameworksOwnRecordsAreReserved) {
    // Real internal records are planted first and snapshotted, so the test can show that refused
    // custom calls change none of them.
    ASSERT_TRUE(storages.internal.setString("FR", "T_Language").has_value());
    ASSERT_TRUE(storages.internal.setDate(Date(1000), InternalStorageKeys::impression("I1")).has_value());
    ASSERT_TRUE(storages.internal.setDate(Date(2000), InternalStorageKeys::surveyTaken("S7")).has_value());
    const auto before = storages.defaults->dictionaryRepresentation();

    // The empty impression id and the never-shown survey have no stored record, so refusal depends
    // on the key's form and not on whether an entry exists.
    const std::vector<std::string> aliases = {"internal.T_Language", "internal.lastInterceptImpression:I1",
                                              "internal.lastInterceptImpression:", "internal.surveyTaken:S7",
                                              "internal.surveyTaken:never-shown"};
    for (const std::string& key : aliases) {
        SCOPED_TRACE(key);
        // The custom prefix plus ".internal." equals the internal prefix plus a dot, so each alias
        // would land inside the internal storage's entries.
        EXPECT_TRUE(storages.custom.storedKey(key).starts_with(
            std::string(PersistedStorageImpl::internalPrefix) + "."));
        const auto refused = PersistedStorageError::reservedKey(key);
        EXPECT_EQ(storagetest::failure(storages.custom.validateKey(key)), refused);
        EXPECT_EQ(storagetest::failure(storages.custom.setString("EN", key)), refused);
        EXPECT_EQ(storagetest::failure(storages.custom.setDate(Date(0), key)), refused);
        EXPECT_EQ(storagetest::failure(storages.custom.getDate(key)), refused);
        // Remove is refused too, which is what keeps the planted internal records alive.
        EXPECT_EQ(storagetest::failure(storages.custom.remove(key)), refused);
    }
    // The refused calls left the whole store unchanged.
    EXPECT_EQ(storages.defaults->dictionaryRepresentation(), before);
    EXPECT_EQ(storagetest::stored(storages.internal.getString("T_Language")),
              std::optional<std::string>("FR"));
    EXPECT_EQ(
        PersistedStorageError::reservedKey("internal.T_Language").logMessage("remove", "internal.T_Language"),
        "Failed to remove \"internal.T_Language\" property: Key is reserved and cannot be used as a custom "
        "property.");

    // Other keys under "internal." are the host's to use (letter case counts, as in the store).
    for (const char* key :
         {"internal.t_language", "internal.T_Language2", "internal.other", "Internal.T_Language",
          "internal.surveytaken:S7", "internal.lastInterceptImpression"}) {
        SCOPED_TRACE(key);
        // These differ in letter case, add a suffix or lack the colon, so the custom storage
        // stores, reads and removes them like any other key.
        ASSERT_TRUE(storages.custom.setString("host", key).has_value());
        EXPECT_EQ(storagetest::stored(storages.custom.getString(key)), std::optional<std::string>("host"));
        ASSERT_TRUE(storages.custom.remove(key).has_value());
    }
    EXPECT_EQ(storages.defaults->dictionaryRepresentation(), before);
}

TEST_F(PersistedStorageTest, TheLanguageIsAStringRecordUnderTheInternalPrefix) {
    ASSERT_TRUE(storages.internal.setString("DE", "T_Language").has_value());
    const auto all = storages.defaults->dictionaryRepresentation();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.begin()->first, "com.tovenmark.tvmsdk.internal.T_Language");
    const auto record = foundation::PropertyListSerialization::propertyList(*all.begin()->second.data());
    ASSERT_TRUE(record.has_value());
    // The decoded record is a two-entry dictionary whose type is STRING and whose value is the
    // text.
    EXPECT_EQ(*record, PropertyListValue(PropertyListDictionary{{"type", "STRING"}, {"value", "DE"}}));
}

TEST_F(PersistedStorageTest, UnreadableRecordsFailWithACodingErrorAndStayAsTheyWere) {
    struct Case {
        const char* name;
        PropertyListValue stored;
    };
    // The cases run from bytes that are no property list at all to well-formed property lists
    // whose shape is not a record.
    const std::vector<Case> cases = {
        {"not a property list", PropertyListData{'h', 'e', 'l', 'l', 'o'}},
        {"empty data", PropertyListData{}},
        {"truncated record",
         [] {
             auto bytes = fromHex(kGoldRecord);
             // Dropping the last five bytes cuts into the final 32 bytes that the next test treats
             // as the trailer.
             bytes.resize(bytes.size() - 5);
             return PropertyListValue(bytes);
         }()},
        {"a bplist that is an array",
         *foundation::PropertyListSerialization::data(PropertyListArray{"STRING"})},
        {"no type", *foundation::PropertyListSerialization::data(PropertyListDictionary{{"value", "gold"}})},
        {"type not text", *foundation::PropertyListSerialization::data(
                              PropertyListDictionary{{"type", 1}, {"value", "gold"}})},
        {"no value",
         *foundation::PropertyListSerialization::data(PropertyListDictionary{{"type", "STRING"}})},
        {"value of another kind", *foundation::PropertyListSerialization::data(
                                      PropertyListDictionary{{"type", "STRING"}, {"value", true}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeRaw("k", c.stored);
        const auto read = storages.custom.getString("k");
        ASSERT_FALSE(read.has_value());
        // Only the Coding alternative passes; a mismatch or an absent answer would fail the
        // assertion.
        const auto* coding = std::get_if<PersistedStorageError::Coding>(&read.error().value);
        ASSERT_NE(coding, nullptr) << read.error().description();
        EXPECT_FALSE(coding->message.empty());
        // The entry stays exactly as planted: a failed read neither repairs nor deletes it.
        EXPECT_EQ(storages.defaults->object(storages.custom.storedKey("k")), std::optional(c.stored));

        tvmtest::RecordingLog lines;
        logStorageError(read.error(), "k", StorageOperation::get, lines);
        ASSERT_EQ(lines.lines().size(), 1u);
        // The log line is the key part followed by the coding message verbatim.
        EXPECT_EQ(lines.lines()[0].message, "Failed to get \"k\" property: " + coding->message);
    }
}

TEST_F(PersistedStorageTest, RecordsThatLieAboutTheirSizesReadAsNoValueWithOneLineAndStay) {
    // The gold record: objects at 8, 13, 18, 24 and 31, the offset table at 36, the trailer at 41.
    const auto gold = [](const std::function<void(PropertyListData&)>& change) {
        auto bytes = fromHex(kGoldRecord);
        change(bytes);
        return bytes;
    };
    // Writes value big-endian over eight bytes starting at offset at within the last 32 bytes; the
    // cases below use offset 8 for the object count and 24 for the table start.
    const auto setTrailerNumber = [](PropertyListData& bytes, std::size_t at, std::uint64_t value) {
        for (std::size_t i = 0; i < 8; ++i)
            bytes[bytes.size() - 32 + at + i] = static_cast<std::uint8_t>(value >> (8 * (7 - i)));
    };
    // "bplist00" and a trailer alone, whose table would start (size - 32 - 5 x width) modulo 2^64 bytes
    // in: before the record for every width but 1.
    const auto lyingTableStart = [&](std::uint8_t width) {
        // Eight header bytes plus a 32-byte trailer, which therefore starts at byte 8; the width
        // goes into its byte 6, and offset 8 claims five objects.
        PropertyListData bytes(40, 0);
        std::copy_n("bplist00", 8, bytes.begin());
        bytes[8 + 6] = width;
        bytes[8 + 7] = 1;
        setTrailerNumber(bytes, 8, 5);
        // Worked through: width 2 gives 40 - 32 - 10 = -2, which wraps to 2^64 - 2, while width 1
        // gives 3, inside the record.
        setTrailerNumber(bytes, 24, std::uint64_t{40} - 32 - 5 * std::uint64_t{width});
        return bytes;
    };
    struct Case {
        const char* name;
        PropertyListData bytes;
    };
    const std::vector<Case> cases = {
        {"table start before the record, 2-byte offsets", lyingTableStart(2)},
        {"table start before the record, 4-byte offsets", lyingTableStart(4)},
        {"table start before the record, 8-byte offsets", lyingTableStart(8)},
        {"table start past the trailer", gold([&](auto& b) { setTrailerNumber(b, 24, 1000); })},
        {"an offset past the table", gold([](auto& b) { b[36 + 4] = 0x30; })},
        {"every offset at zero", gold([](auto& b) { std::fill_n(b.begin() + 36, 5, 0); })},
        {"offsets out of order, one inside a text",
         gold([](auto& b) { b[36 + 1] = 0x12, b[36 + 2] = 0x0e; })},
        {"a text whose length runs past its object", gold([](auto& b) { b[31] = 0x5E; })},
        {"a text whose length runs past the record", gold([](auto& b) {
             const std::uint8_t eightByteLength[] = {0x5F, 0x13, 0x7F, 0xFF, 0xFF};
             std::copy_n(eightByteLength, 5, b.begin() + 31);
         })},
        {"a trailer that claims six objects", gold([&](auto& b) { setTrailerNumber(b, 8, 6); })},
        {"a trailer that claims 2^63 objects", gold([&](auto& b) { setTrailerNumber(b, 8, 1ull << 63); })},
        {"a trailer that claims 2-byte offsets", gold([](auto& b) { b[b.size() - 32 + 6] = 2; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeRaw("k", c.bytes);
        // The same checks are applied to every typed getter over the same bytes.
        const auto expectOneLineAndTheRecord = [&](const auto& read, const auto& general) {
            ASSERT_FALSE(read.has_value());
            // What the general decoder answers for the same bytes, with nothing read outside them.
            EXPECT_EQ(read.error(), general.error());
            EXPECT_TRUE(std::holds_alternative<PersistedStorageError::Coding>(read.error().value))
                << read.error().description();
            // The malformed bytes survive the read unchanged.
            EXPECT_EQ(rawCustom("k"), std::optional(c.bytes));
            tvmtest::RecordingLog lines;
            logStorageError(read.error(), "k", StorageOperation::get, lines);
            EXPECT_EQ(lines.lines().size(), 1u);
        };
        // Each typed getter is compared with decodeStoredPropertyInGeneral for the same type, so
        // the storage's reader and the general decoder must agree on every malformed input.
        expectOneLineAndTheRecord(storages.custom.getString("k"),
                                  decodeStoredPropertyInGeneral<std::string>(c.bytes));
        expectOneLineAndTheRecord(storages.custom.getBool("k"), decodeStoredPropertyInGeneral<bool>(c.bytes));
        expectOneLineAndTheRecord(storages.custom.getNumber("k"),
                                  decodeStoredPropertyInGeneral<double>(c.bytes));
        expectOneLineAndTheRecord(storages.custom.getDate("k"), decodeStoredPropertyInGeneral<Date>(c.bytes));
    }
}

TEST_F(PersistedStorageTest, AnotherTypeNameIsReadEvenWhenTheValueIsUnreadable) {
    // The type name is checked before the value is decoded, so a DATE record whose value is
    // unreadable, or missing as below, still gives a type mismatch and not a coding error.
    storeRecord("k", {{"type", "DATE"}, {"value", "not a date"}});
    EXPECT_EQ(storagetest::failure(storages.custom.getString("k")),
              PersistedStorageError::typeMismatch("STRING", "DATE"));
    storeRecord("k", {{"type", "DATE"}, {"value", Date(5)}});
    EXPECT_EQ(storagetest::failure(storages.custom.getString("k")),
              PersistedStorageError::typeMismatch("STRING", "DATE"));
    storeRecord("k", {{"type", "DATE"}});
    EXPECT_EQ(storagetest::failure(storages.custom.getBool("k")),
              PersistedStorageError::typeMismatch("BOOL", "DATE"));
    // Type names compare exactly.
    storeRecord("k", {{"type", "string"}, {"value", "x"}});
    // The lowercase name is not STRING, and the mismatch reports the stored name as written.
    EXPECT_EQ(storagetest::failure(storages.custom.getString("k")),
              PersistedStorageError::typeMismatch("STRING", "string"));
}

TEST_F(PersistedStorageTest, RecordsFromOtherWritersAreReadAsThePlatformsDecoderReadsThem) {
    // Extra entries are ignored; an integer reads as a number when it keeps its exact value.
    storeRecord("k", {{"value", "x"}, {"type", "STRING"}, {"extra", 1}});
    // Entry order and the extra entry make no difference to the read.
    EXPECT_EQ(storagetest::stored(storages.custom.getString("k")), std::optional<std::string>("x"));
    storeRecord("k", {{"type", "NUMBER"}, {"value", 3}});
    EXPECT_EQ(storagetest::stored(storages.custom.getNumber("k")), std::optional<double>(3.0));
    // 2^53 + 1 is 9007199254740993, which no double holds exactly (the nearest is
    // 9007199254740992), so the read fails with a coding error instead of rounding.
    storeRecord("k", {{"type", "NUMBER"}, {"value", std::int64_t{(1LL << 53) + 1}}});
    EXPECT_TRUE(storagetest::isCoding(storages.custom.getNumber("k")));
    storeRecord("k", {{"type", "BOOL"}, {"value", 1}});
    // An integer 1 is not read as a boolean.
    EXPECT_TRUE(storagetest::isCoding(storages.custom.getBool("k")));

    // An entry that is not data was not written by the storage: no record.
    storeRaw("k", "gold");
    // A plain string entry is treated as absent, not as a coding error.
    EXPECT_EQ(storagetest::stored(storages.custom.getString("k")), std::optional<std::string>());
}

TEST_F(PersistedStorageTest, AValueThatCannotBeEncodedIsACodingErrorAndKeepsTheOldRecord) {
    ASSERT_TRUE(storages.custom.setString("gold", "plan").has_value());
    // The encoder rejects this value, so the set fails as a coding error and the earlier record
    // stays byte for byte.
    EXPECT_TRUE(storagetest::isCoding(storages.custom.setString(std::string("\xC3\x28"), "plan")));
    EXPECT_EQ(rawCustom("plan"), fromHex(kGoldRecord));

    // A key the store cannot hold fails the same way and writes nothing.
    EXPECT_TRUE(storagetest::isCoding(storages.custom.setString("x", std::string("\xFF"))));
    // The only entry left is plan's, so the failed set added nothing.
    EXPECT_EQ(storages.defaults->dictionaryRepresentation().size(), 1u);
}

TEST_F(PersistedStorageTest, RemoveDeletesOnlyThatRecordAndAnAbsentOneSilently) {
    ASSERT_TRUE(storages.custom.setString("gold", "plan").has_value());
    ASSERT_TRUE(storages.custom.setString("silver", "Plan").has_value());
    // The same key under the internal prefix is a separate entry, and the custom remove leaves it
    // alone.
    ASSERT_TRUE(storages.internal.setString("gold", "plan").has_value());

    ASSERT_TRUE(storages.custom.remove("plan").has_value());
    EXPECT_EQ(storagetest::stored(storages.custom.getString("plan")), std::optional<std::string>());
    EXPECT_EQ(storagetest::stored(storages.custom.getString("Plan")), std::optional<std::string>("silver"));
    EXPECT_EQ(storagetest::stored(storages.internal.getString("plan")), std::optional<std::string>("gold"));
    // Removing again, or removing a key never written, still succeeds.
    EXPECT_TRUE(storages.custom.remove("plan").has_value());
    EXPECT_TRUE(storages.custom.remove("never").has_value());
}

TEST_F(PersistedStorageTest, ThreadsWritingAndReadingAtOnceSeeWholeRecords) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 200;
    std::vector<std::thread> threads;
    // Atomic because every thread increments it.
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string own = "own" + std::to_string(t);
            for (int i = 0; i < kRounds; ++i) {
                if (!storages.custom.setNumber(i, own)) ++failures;
                const auto read = storages.custom.getNumber(own);
                // Only this thread writes its own key, so it must read back the number it just
                // wrote.
                if (!read || *read != std::optional<double>(i)) ++failures;
                // All threads fight over one key with one type: every read is a whole record.
                if (!storages.custom.setString(std::to_string(t), "shared")) ++failures;
                const auto shared = storages.custom.getString("shared");
                // t runs from 0 to 5, so every value written to shared is one character; a failed
                // read, an absent record or anything longer counts as a failure.
                const bool whole = shared.has_value() && shared->has_value() && (*shared)->size() == 1;
                if (!whole) ++failures;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(PersistedStorageShared, TheTwoProcessWideInstancesLiveOnTheStandardDefaults) {
    foundation::UserDefaults::setStandardFilePath({});  // in memory: this test leaves no file behind
    std::vector<std::thread> threads;
    // Eight slots filled concurrently: odd indices call custom(), even ones internal().
    std::vector<std::shared_ptr<PersistedStorageImpl>> seen(8);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back(
            [&, i] { seen[i] = i % 2 ? PersistedStorageImpl::custom() : PersistedStorageImpl::internal(); });
    }
    for (auto& thread : threads) thread.join();
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // Pointer equality shows that every concurrent first call got the same instance that later
        // calls return.
        EXPECT_EQ(seen[i], i % 2 ? PersistedStorageImpl::custom() : PersistedStorageImpl::internal());
    }
    EXPECT_EQ(PersistedStorageImpl::custom()->prefix(), "com.tovenmark.tvmsdk");
    EXPECT_EQ(PersistedStorageImpl::internal()->prefix(), "com.tovenmark.tvmsdk.internal");

    // Written through the shared internal instance, then read straight from the standard defaults
    // under the full prefixed key.
    ASSERT_TRUE(PersistedStorageImpl::internal()->setString("IT", "T_Language").has_value());
    const auto stored =
        foundation::UserDefaults::standard()->data("com.tovenmark.tvmsdk.internal.T_Language");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(foundation::PropertyListSerialization::propertyList(*stored),
              PropertyListValue(PropertyListDictionary{{"type", "STRING"}, {"value", "IT"}}));
    // The shared custom instance refuses both an alias of an internal entry and a mixed-case
    // reserved name.
    EXPECT_EQ(storagetest::failure(PersistedStorageImpl::custom()->getString("internal.T_Language")),
              PersistedStorageError::reservedKey("internal.T_Language"));
    EXPECT_EQ(storagetest::failure(PersistedStorageImpl::custom()->getString("Device_Id")),
              PersistedStorageError::reservedKey("Device_Id"));
}
