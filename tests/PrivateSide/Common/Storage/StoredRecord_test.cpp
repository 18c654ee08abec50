/*
 * Checks that a stored record, which is binary property-list data holding a dictionary of "type"
 * and "value", matches byte for byte what the platform's general encoder writes. It also checks
 * that records read back exactly and that both the platform's reader and libplist read the
 * defaults file. recordCases pairs one write through PersistedStorageImpl with the hex of the
 * bytes expected under the prefixed key. The Storages helper from the support code sets up custom
 * and internal storages over one defaults file. The last test compares encodeStoredProperty and
 * decodeStoredProperty with PropertyListSerialization across text lengths and numbers.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <plist/plist.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "PrivateSide/Common/Storage/PersistedStorageImpl.hpp"
#include "platform/foundation/PropertyListSerialization.hpp"
#include "support/StorageTestSupport.hpp"

using namespace tvm;
using foundation::Date;
using foundation::PropertyListData;
using foundation::PropertyListDictionary;
using foundation::PropertyListValue;
using storagetest::fromHex;

namespace {

// Every record starts alike: "bplist00", the dictionary {1: 3, 2: 4} (keys, then values), "type" at 0x0d
// and "value" at 0x12; the type name follows at 0x18, then the value. Object offsets are one byte while
// the offset table starts below 0x100; the trailer gives offset and reference sizes, the object count,
// the top object (0) and where the offset table starts.
constexpr std::string_view kHead = "62 70 6c 69 73 74 30 30 d2 01 02 03 04 54 74 79 70 65 55 76 61 6c 75 65 ";

// One byte-exactness case. name feeds SCOPED_TRACE, write makes a single store call on key "k",
// and hex holds the expected bytes as space-separated pairs that fromHex turns into data.
struct RecordCase {
    const char* name;
    std::function<std::expected<void, PersistedStorageError>(PersistedStorageImpl&)> write;
    std::string hex;
};

std::vector<RecordCase> recordCases() {
    // This is the part of the trailer shared by records of five objects: the dictionary, its two
    // keys, the type name and the value. Each case appends its own last eight bytes, which say
    // where the offset table starts.
    const std::string trailer5 = "00 00 00 00 00 00 01 01 00 00 00 00 00 00 00 05 00 00 00 00 00 00 00 00 ";
    return {
        {"text", [](auto& s) { return s.setString("gold", "k"); },
         std::string(kHead) + "56 53 54 52 49 4e 47 54 67 6f 6c 64 08 0d 12 18 1f " + trailer5 +
             "00 00 00 00 00 00 00 24"},
        {"true", [](auto& s) { return s.setBool(true, "k"); },
         std::string(kHead) + "54 42 4f 4f 4c 09 08 0d 12 18 1d " + trailer5 + "00 00 00 00 00 00 00 1e"},
        {"false", [](auto& s) { return s.setBool(false, "k"); },
         std::string(kHead) + "54 42 4f 4f 4c 08 08 0d 12 18 1d " + trailer5 + "00 00 00 00 00 00 00 1e"},
        {"whole number, still an 8-byte real", [](auto& s) { return s.setNumber(3, "k"); },
         std::string(kHead) + "56 4e 55 4d 42 45 52 23 40 08 00 00 00 00 00 00 08 0d 12 18 1f " + trailer5 +
             "00 00 00 00 00 00 00 28"},
        {"fraction", [](auto& s) { return s.setNumber(0.1, "k"); },
         std::string(kHead) + "56 4e 55 4d 42 45 52 23 3f b9 99 99 99 99 99 9a 08 0d 12 18 1f " + trailer5 +
             "00 00 00 00 00 00 00 28"},
        {"date 2024-03-05 14:07:09 UTC", [](auto& s) { return s.setDate(Date(731'340'429.0), "k"); },
         std::string(kHead) + "54 44 41 54 45 33 41 c5 cb af 46 80 00 00 08 0d 12 18 1d " + trailer5 +
             "00 00 00 00 00 00 00 26"},
        {"non-ASCII text is UTF-16BE, counted in units",
         [](auto& s) {
             // The escaped bytes are UTF-8 input; the case name says the stored form is UTF-16BE
             // with its length counted in units.
             return s.setString(
                 "Gr\xC3\xBC\xC3\x9F"
                 "e",
                 "k");
         },
         std::string(kHead) + "56 53 54 52 49 4e 47 65 00 47 00 72 00 fc 00 df 00 65 08 0d 12 18 1f " +
             trailer5 + "00 00 00 00 00 00 00 2a"},
        {"15 characters take a length integer", [](auto& s) { return s.setString("fifteen chars!!", "k"); },
         std::string(kHead) +
             "56 53 54 52 49 4e 47 5f 10 0f 66 69 66 74 65 65 6e 20 63 68 61 72 73 21 21 "
             "08 0d 12 18 1f " +
             trailer5 + "00 00 00 00 00 00 00 31"},
        {"15 UTF-16 units with a surrogate pair",
         [](auto& s) {
             // Per the case name, this text is 15 UTF-16 units long because it includes a
             // surrogate pair. So, like the 15-character ASCII case, it needs a separate length
             // integer.
             return s.setString(
                 "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80! "
                 "\xF0\x9F\x8E\x89",
                 "k");
         },
         std::string(kHead) +
             "56 53 54 52 49 4e 47 6f 10 0f 04 1f 04 40 04 38 04 32 04 35 04 42 00 2c 00 20 "
             "04 3c 04 38 04 40 00 21 00 20 d8 3c df 89 08 0d 12 18 1f " +
             trailer5 + "00 00 00 00 00 00 00 40"},
        {"a value equal to the type name is written once", [](auto& s) { return s.setString("STRING", "k"); },
         "62 70 6c 69 73 74 30 30 d2 01 02 03 03 54 74 79 70 65 55 76 61 6c 75 65 56 53 54 52 49 4e 47 "
         "08 0d 12 18 00 00 00 00 00 00 01 01 00 00 00 00 00 00 00 04 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "00 00 "
         "1f"},
        {"300 characters: two-byte count, two-byte offsets",
         [](auto& s) { return s.setString(std::string(300, 'x'), "k"); },
         [] {
             // Because 300 is more than 255, the count takes two bytes. The object data also
             // pushes the offset table past 0x100, so, as the head comment describes, offsets
             // widen to two bytes.
             std::string hex = std::string(kHead) + "56 53 54 52 49 4e 47 5f 11 01 2c ";
             // Appends the hex of each of the 300 'x' bytes.
             for (int i = 0; i < 300; ++i) hex += "78 ";
             return hex +
                    "00 08 00 0d 00 12 00 18 00 1f 00 00 00 00 00 00 02 01 00 00 00 00 00 00 00 05 "
                    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 4f";
         }()},
    };
}

// Reads the whole file as raw bytes; if the file cannot be opened, the result is an empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Every case writes key "k" again, so each comparison sees only that case's record.
TEST(StoredRecord, EveryRecordIsByteForByteWhatThePlatformsEncoderWrites) {
    storagetest::TemporaryFolder folder;
    storagetest::Storages storages(folder.path() / "defaults.plist");
    for (const RecordCase& c : recordCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.write(storages.custom).has_value());
        // The record is stored as raw data under the prefixed key, which is why it is compared to
        // the decoded hex directly.
        EXPECT_EQ(storages.defaults->data("com.tovenmark.tvmsdk.k"), fromHex(c.hex));
    }
}

// Round-trips edge cases: UTF-8 text longer than 15 bytes, an embedded NUL, the smallest subnormal
// double, and a date with a fractional second.
TEST(StoredRecord, WhatIsStoredReadsBackExactly) {
    storagetest::TemporaryFolder folder;
    storagetest::Storages storages(folder.path() / "defaults.plist");
    const std::string unicode =
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xF0\x9F\x8E\x89 + more than fifteen";
    ASSERT_TRUE(storages.custom.setString(unicode, "text").has_value());
    // The explicit length of 10 is needed because the const char* constructor would stop at the
    // NUL and drop "inside".
    ASSERT_TRUE(storages.custom.setString(std::string("nul\0inside", 10), "nul").has_value());
    ASSERT_TRUE(storages.custom.setNumber(5e-324, "tiny").has_value());
    ASSERT_TRUE(storages.custom.setDate(Date(15'778'454'400.25), "far").has_value());  // 2501
    EXPECT_EQ(storagetest::stored(storages.custom.getString("text")), std::optional(unicode));
    EXPECT_EQ(storagetest::stored(storages.custom.getString("nul")),
              std::optional(std::string("nul\0inside", 10)));
    EXPECT_EQ(storagetest::stored(storages.custom.getNumber("tiny")), std::optional(5e-324));
    EXPECT_EQ(storagetest::stored(storages.custom.getDate("far")), std::optional(Date(15'778'454'400.25)));
}

// The defaults file is a property list of its own: other readers find the records in it.
TEST(StoredRecord, TheDefaultsFileWithTheRecordsReadsInOtherPropertyListReaders) {
    storagetest::TemporaryFolder folder;
    const auto file = folder.path() / "defaults.plist";
    {
        storagetest::Storages storages(file);
        ASSERT_TRUE(storages.custom
                        .setString("Gr\xC3\xBC\xC3\x9F"
                                   "e, fifteen and more",
                                   "text")
                        .has_value());
        ASSERT_TRUE(storages.custom.setBool(true, "flag").has_value());
        ASSERT_TRUE(storages.custom.setNumber(-2.5, "number").has_value());
        // Written through the internal storage, this record lands under a key that has the extra
        // internal segment, as the expected table shows.
        ASSERT_TRUE(storages.internal.setDate(Date(731'340'429.5), "surveyTaken:S7").has_value());
        // synchronize puts the records into the file. The enclosing block ends the Storages before
        // the raw file is read.
        ASSERT_TRUE(storages.defaults->synchronize());
    }
    const std::string bytes = readFile(file);
    ASSERT_FALSE(bytes.empty());

    // The platform's reader, on the raw file.
    const auto top = foundation::PropertyListSerialization::propertyList(bytes);
    ASSERT_TRUE(top.has_value()) << top.error().description();
    ASSERT_NE(top->dictionary(), nullptr);
    const std::vector<std::pair<std::string, PropertyListDictionary>> expected = {
        {"com.tovenmark.tvmsdk.text",
         {{"type", "STRING"},
          {"value",
           "Gr\xC3\xBC\xC3\x9F"
           "e, fifteen and more"}}},
        {"com.tovenmark.tvmsdk.flag", {{"type", "BOOL"}, {"value", true}}},
        {"com.tovenmark.tvmsdk.number", {{"type", "NUMBER"}, {"value", -2.5}}},
        {"com.tovenmark.tvmsdk.internal.surveyTaken:S7", {{"type", "DATE"}, {"value", Date(731'340'429.5)}}},
    };
    // An exact size proves that nothing but these four records went into the file.
    EXPECT_EQ(top->dictionary()->size(), expected.size());
    for (const auto& [key, record] : expected) {
        SCOPED_TRACE(key);
        const PropertyListValue* entry = top->dictionary()->find(key);
        ASSERT_NE(entry, nullptr);
        // Each entry is data whose bytes are a property list of their own, so they are parsed a
        // second time and compared as a whole.
        ASSERT_NE(entry->data(), nullptr);
        EXPECT_EQ(foundation::PropertyListSerialization::propertyList(*entry->data()),
                  PropertyListValue(record));
    }

    // libplist, an independent implementation, is loaded with the platform library; look its reader up.
    const auto fromBin = reinterpret_cast<decltype(&plist_from_bin)>(dlsym(RTLD_DEFAULT, "plist_from_bin"));
    const auto getItem =
        reinterpret_cast<decltype(&plist_dict_get_item)>(dlsym(RTLD_DEFAULT, "plist_dict_get_item"));
    const auto getSize =
        reinterpret_cast<decltype(&plist_dict_get_size)>(dlsym(RTLD_DEFAULT, "plist_dict_get_size"));
    const auto nodeType =
        reinterpret_cast<decltype(&plist_get_node_type)>(dlsym(RTLD_DEFAULT, "plist_get_node_type"));
    const auto getData =
        reinterpret_cast<decltype(&plist_get_data_val)>(dlsym(RTLD_DEFAULT, "plist_get_data_val"));
    const auto getString =
        reinterpret_cast<decltype(&plist_get_string_val)>(dlsym(RTLD_DEFAULT, "plist_get_string_val"));
    const auto getBool =
        reinterpret_cast<decltype(&plist_get_bool_val)>(dlsym(RTLD_DEFAULT, "plist_get_bool_val"));
    const auto getReal =
        reinterpret_cast<decltype(&plist_get_real_val)>(dlsym(RTLD_DEFAULT, "plist_get_real_val"));
    const auto getDate =
        reinterpret_cast<decltype(&plist_get_date_val)>(dlsym(RTLD_DEFAULT, "plist_get_date_val"));
    const auto freePlist = reinterpret_cast<decltype(&plist_free)>(dlsym(RTLD_DEFAULT, "plist_free"));
    ASSERT_TRUE(fromBin && getItem && getSize && nodeType && getData && getString && getBool && getReal &&
                getDate && freePlist);

    using Owned = std::unique_ptr<void, decltype(freePlist)>;
    // fromBin leaves root null on failure, which the callers check. Owned frees the tree with
    // plist_free, and the size is narrowed to the 32-bit length the call takes.
    auto parse = [&](const char* data, std::size_t size) {
        plist_t root = nullptr;
        fromBin(data, static_cast<std::uint32_t>(size), &root);
        return Owned(root, freePlist);
    };
    // A null or non-string node yields "<not text>", so a wrong type fails the comparison instead
    // of crashing. The copy that getString allocates is freed here.
    auto text = [&](plist_t node) {
        char* value = nullptr;
        if (node && nodeType(node) == PLIST_STRING) getString(node, &value);
        std::string out = value ? value : "<not text>";
        std::free(value);
        return out;
    };

    const Owned root = parse(bytes.data(), bytes.size());
    ASSERT_TRUE(root && nodeType(root.get()) == PLIST_DICT);
    EXPECT_EQ(getSize(root.get()), expected.size());
    for (const auto& [key, record] : expected) {
        SCOPED_TRACE(key);
        plist_t entry = getItem(root.get(), key.c_str());
        ASSERT_TRUE(entry && nodeType(entry) == PLIST_DATA);
        char* raw = nullptr;
        std::uint64_t length = 0;
        // getData hands back an allocated copy of the bytes; it is freed right after the inner
        // parse has used it.
        getData(entry, &raw, &length);
        const Owned inner = parse(raw, length);
        std::free(raw);
        ASSERT_TRUE(inner && nodeType(inner.get()) == PLIST_DICT);
        EXPECT_EQ(getSize(inner.get()), 2u);
        const std::string type = text(getItem(inner.get(), "type"));
        EXPECT_EQ(type, *record.find("type")->string());
        plist_t value = getItem(inner.get(), "value");
        ASSERT_NE(value, nullptr);
        const PropertyListValue& want = *record.find("value");
        // The branch follows whichever alternative the expected value holds; only the date record
        // reaches the last branch.
        if (want.string()) {
            EXPECT_EQ(text(value), *want.string());
        } else if (want.boolean()) {
            ASSERT_EQ(nodeType(value), PLIST_BOOLEAN);
            std::uint8_t flag = 0;
            getBool(value, &flag);
            EXPECT_EQ(flag != 0, *want.boolean());
        } else if (want.real()) {
            ASSERT_EQ(nodeType(value), PLIST_REAL);
            double number = 0;
            getReal(value, &number);
            EXPECT_EQ(number, *want.real());
        } else {
            ASSERT_EQ(nodeType(value), PLIST_DATE);
            std::int32_t seconds = 0;
            std::int32_t micros = 0;
            // The stored 731'340'429.5 splits into 731'340'429 seconds and 500'000 microseconds,
            // which are the two values checked.
            getDate(value, &seconds, &micros);
            EXPECT_EQ(seconds, 731'340'429);
            EXPECT_EQ(micros, 500'000);
        }
    }
}

// Records are written and read without building a property list when they can be; the bytes must stay
// those of the general encoder, and every record must read back, whichever way it goes.
TEST(StoredRecord, TheDirectCodingAgreesWithTheGeneralEncoderAcrossLengthsAndValues) {
    // The reference encoding builds the two-entry dictionary and serializes it with the platform
    // encoder. value() assumes that serialization succeeds.
    const auto general = [](PropertyListValue type, PropertyListValue value) {
        PropertyListDictionary record;
        record.set("type", std::move(type));
        record.set("value", std::move(value));
        return foundation::PropertyListSerialization::data(PropertyListValue(std::move(record))).value();
    };
    std::vector<std::string> texts{"type", "value", "STRING", "NUMBER", "M\xC3\xBCnchen", ""};
    // The lengths fall on either side of 15, 255 and 65535, where the length integer first appears
    // and then widens.
    for (const std::size_t length : {1, 13, 14, 15, 16, 200, 210, 255, 256, 65535, 65536, 70000})
        texts.push_back(std::string(length, 'a'));
    for (const std::string& text : texts) {
        SCOPED_TRACE("text of " + std::to_string(text.size()) + " bytes: " + text.substr(0, 16));
        const auto bytes = encodeStoredProperty(text);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(*bytes, general("STRING", text));
        EXPECT_EQ(decodeStoredProperty<std::string>(*bytes), text);
        // Read as another type, a text record is a type mismatch, worded by the general decoder.
        EXPECT_EQ(decodeStoredProperty<bool>(*bytes).error(),
                  PersistedStorageError::typeMismatch("BOOL", "STRING"));
    }
    // The values include -0.0, the smallest subnormal and infinity. That is why the decoded value
    // is compared bit for bit below: == would call 0.0 and -0.0 equal.
    for (const double number :
         {0.0, -0.0, 1.0, -2.5, 1e300, 5e-324, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(number);
        const auto bytes = encodeStoredProperty(number);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(*bytes, general("NUMBER", number));
        const auto decoded = decodeStoredProperty<double>(*bytes);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*decoded), std::bit_cast<std::uint64_t>(number));
    }
    for (const bool flag : {true, false}) {
        const auto bytes = encodeStoredProperty(flag);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(*bytes, general("BOOL", flag));
        EXPECT_EQ(decodeStoredProperty<bool>(*bytes), flag);
    }
    const Date date(731'340'429.5);
    const auto bytes = encodeStoredProperty(date);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, general("DATE", date));
    EXPECT_EQ(decodeStoredProperty<Date>(*bytes), date);
    // An integer written by another encoder still reads as a number (the general decoder's rule).
    EXPECT_EQ(decodeStoredProperty<double>(general("NUMBER", std::int64_t{3})), 3.0);
}
