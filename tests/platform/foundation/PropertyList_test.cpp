/*
 * Exercises the property list codec: writing values as binary plists and reading them back from
 * binary or XML. Results are compared byte for byte against expected encodings, bit for bit for
 * reals and dates, and by error code for malformed input. Helpers in the anonymous namespace load
 * fixtures, build type/value records and read a written file's trailer. They also assemble binary
 * plists by hand from raw object bytes, so a test can place any byte, reference or width it needs.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/PropertyListSerialization.hpp"
#include "support/Hex.hpp"
#include "support/Paths.hpp"

using namespace foundation;
using Code = PropertyListError::Code;

namespace {

using tvmtest::fromHex;

// Opened in binary mode so XML fixtures keep their exact bytes; a file that cannot be opened
// yields an empty buffer, which the caller asserts against.
PropertyListData readFixture(const std::string& name) {
    std::ifstream in((tvmtest::fixturesDir() / "plist" / name).string(), std::ios::binary);
    return PropertyListData(std::istreambuf_iterator<char>(in), {});
}

// Builds the two-key dictionary the tests treat as a stored record: a type name under "type" and
// the payload under "value".
PropertyListDictionary record(std::string type, PropertyListValue value) {
    return {{"type", std::move(type)}, {"value", std::move(value)}};
}

// Trailer fields of a bplist00 written by our codec.
struct Trailer {
    int offsetSize;
    int referenceSize;
    std::uint64_t objectCount;
};

// Reads the last 32 bytes as the trailer: bytes 6 and 7 hold the offset and reference widths,
// bytes 8 to 15 the object count as a big-endian 64-bit number. It assumes the input has at least
// 32 bytes.
Trailer trailerOf(const PropertyListData& bytes) {
    auto be64 = [&](std::size_t at) {
        std::uint64_t v = 0;
        // Big-endian: each byte shifts the earlier ones up by 8, so seven zero bytes and then 05
        // read as 5.
        for (std::size_t i = 0; i < 8; ++i) v = (v << 8) | bytes[at + i];
        return v;
    };
    const std::size_t t = bytes.size() - 32;
    return {bytes[t + 6], bytes[t + 7], be64(t + 8)};
}

// Builds a bplist00 from raw objects: each object's bytes in order, object 0 on top. References inside
// the objects must already have `referenceSize` bytes.
struct RawPlist {
    std::vector<PropertyListData> objects;
    int offsetSize = 1;
    int referenceSize = 1;

    // Lays out header, objects, offset table and trailer in that order. The table start is taken
    // only once every object is appended, since it is also the trailer's last field.
    PropertyListData build() const {
        PropertyListData out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
        std::vector<std::uint64_t> offsets;
        for (const auto& object : objects) {
            // Offsets count from the file start, so the first object sits at 8, right after the
            // eight header bytes.
            offsets.push_back(out.size());
            out.insert(out.end(), object.begin(), object.end());
        }
        const std::uint64_t table = out.size();
        for (std::uint64_t offset : offsets) {
            // Writes each offset high byte first in offsetSize bytes; i runs down from
            // offsetSize-1 to 0, so with width 2 the offset 300 becomes 01 2C.
            for (int i = offsetSize; i-- > 0;) out.push_back(static_cast<std::uint8_t>(offset >> (8 * i)));
        }
        // Trailer: six zero pad bytes, the two widths, then object count, top object index (0
        // here) and offset table start, each as eight big-endian bytes.
        out.insert(out.end(), 6, 0);
        out.push_back(static_cast<std::uint8_t>(offsetSize));
        out.push_back(static_cast<std::uint8_t>(referenceSize));
        auto be64 = [&](std::uint64_t v) {
            for (int i = 8; i-- > 0;) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        be64(objects.size());
        be64(0);
        be64(table);
        return out;
    }
};

// `levels` arrays, each holding `fanOut` references to the next; the last holds an empty array.
PropertyListData nestedArrays(std::uint32_t levels, int fanOut) {
    // Four-byte references and offsets, so indexes as large as 100000 fit.
    RawPlist plist;
    plist.referenceSize = 4;
    plist.offsetSize = 4;
    for (std::uint32_t level = 0; level < levels; ++level) {
        // Array marker 0xA0 with the fan-out in its low four bits, so fanOut has to stay below 15
        // to need no separate count.
        PropertyListData object{static_cast<std::uint8_t>(0xA0 | fanOut)};
        const std::uint32_t next = level + 1;
        for (int i = 0; i < fanOut; ++i) {
            // Every reference of level n points to object n+1, written big-endian in four bytes.
            // The shared children give fanOut^levels paths through only levels+1 objects.
            for (int b = 4; b-- > 0;) object.push_back(static_cast<std::uint8_t>(next >> (8 * b)));
        }
        plist.objects.push_back(object);
    }
    // The final object is an empty array, so the chain ends at index levels.
    plist.objects.push_back({0xA0});
    return plist.build();
}

}  // namespace

// The two records below are the platform encoder's own bytes for a stored text property.
TEST(PropertyListSerialization, WritesRecordsByteForByteAsThePlatform) {
    // Both expected byte strings are taken as the platform encoder's output, so any change in
    // object order, sharing or trailer layout fails here.
    const auto gold = PropertyListSerialization::data(record("STRING", "gold"));
    ASSERT_TRUE(gold.has_value()) << gold.error().description();
    EXPECT_EQ(*gold,
              fromHex("62 70 6c 69 73 74 30 30 d2 01 02 03 04 54 74 79 70 65 55 76 61 6c 75 65 56 53 54 52 "
                      "49 4e 47 54 67 6f 6c 64 08 0d 12 18 1f 00 00 00 00 00 00 01 01 00 00 00 00 00 00 00 "
                      "05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 24"));

    // The value equals a key, so it reuses the key's object.
    const auto shared = PropertyListSerialization::data(record("STRING", "type"));
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ(*shared,
              fromHex("62 70 6c 69 73 74 30 30 d2 01 02 03 01 54 74 79 70 65 55 76 61 6c 75 65 56 53 54 "
                      "52 49 4e 47 08 0d 12 18 00 00 00 00 00 00 01 01 00 00 00 00 00 00 00 04 00 00 00 "
                      "00 00 00 00 00 00 00 00 00 00 00 00 1f"));
}

TEST(PropertyListSerialization, RecordsOfEveryTypeRoundTripExactly) {
    const std::string longASCII(300, 'x');  // count needs a two-byte integer
    std::string longUnicode;
    for (int i = 0; i < 40; ++i) longUnicode += "\xC3\xA9\xF0\x9F\x8E\x89";  // é and a surrogate pair
    const std::vector<PropertyListDictionary> records = {
        record("STRING", ""),
        record("STRING", "fifteen chars!!"),  // exactly 15: the first length that needs an integer
        record("STRING", longASCII),
        record("STRING",
               "Gr\xC3\xBC\xC3\x9F"
               "e"),
        record("STRING", longUnicode),
        record("STRING", std::string("nul\0inside", 10)),
        record("BOOL", true),
        record("BOOL", false),
        record("NUMBER", 3.0),
        record("NUMBER", 1e300),
        record("NUMBER", -0.0),
        record("NUMBER", 0.1),
        record("NUMBER", 5e-324),
        record("DATE", PropertyListDate{-6'342'969'600.0}),  // 1800-01-01
        record("DATE", PropertyListDate{15'778'454'400.0}),  // 2501-01-01
        record("DATE", PropertyListDate{725'760'000.123456789}),
    };
    // Each record is written, read back and compared whole. The bit checks below catch reals and
    // dates that compare equal yet differ in their bits, such as -0.0 against 0.0.
    for (const auto& original : records) {
        SCOPED_TRACE(*original.find("type")->string());
        const auto bytes = PropertyListSerialization::data(original);
        ASSERT_TRUE(bytes.has_value()) << bytes.error().description();
        const auto decoded = PropertyListSerialization::propertyList(*bytes);
        ASSERT_TRUE(decoded.has_value()) << decoded.error().description();
        ASSERT_NE(decoded->dictionary(), nullptr);
        EXPECT_EQ(*decoded->dictionary(), original);
        // Exactly: same bits for reals and dates (0.1 and -0.0 included).
        const PropertyListValue& before = *original.find("value");
        const PropertyListValue& after = *decoded->dictionary()->find("value");
        // Only records whose value is a real or a date get the bitwise check; the other kinds rely
        // on the dictionary comparison.
        if (before.real()) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(*before.real()),
                      std::bit_cast<std::uint64_t>(*after.real()));
        }
        if (before.date()) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(before.date()->timeIntervalSinceReferenceDate()),
                      std::bit_cast<std::uint64_t>(after.date()->timeIntervalSinceReferenceDate()));
        }
    }
}

TEST(PropertyListSerialization, EncodesTextsAndLengthsAsThePlatformDoes) {
    struct Case {
        PropertyListValue value;
        std::string_view objectHex;  // the first object, after the header
    };
    const std::vector<Case> cases = {
        {"abc", "53 61 62 63"},
        {"fifteen chars!!", "5f 10 0f 66"},      // 15 characters: 0x5F then an integer
        {"\xC3\xA9", "61 00 e9"},                // UTF-16BE, count in units
        {"\xF0\x9F\x8E\x89", "62 d8 3c df 89"},  // one code point, two units
        {PropertyListData(3, 0xAB), "43 ab ab ab"},
        {std::int64_t{255}, "10 ff"},
        {std::int64_t{256}, "11 01 00"},
        {std::int64_t{65536}, "12 00 01 00 00"},
        {std::int64_t{1} << 32, "13 00 00 00 01 00 00 00 00"},
        {std::int64_t{-1}, "13 ff ff ff ff ff ff ff ff"},
        {3.0, "23 40 08 00 00 00 00 00 00"},
        {PropertyListDate{1.5}, "33 3f f8 00 00 00 00 00 00"},
        {true, "09"},
        {false, "08"},
    };
    for (const auto& c : cases) {
        const auto bytes = PropertyListSerialization::data(c.value);
        ASSERT_TRUE(bytes.has_value());
        const PropertyListData expected = fromHex(c.objectHex);
        SCOPED_TRACE(std::string(c.objectHex));
        // The test takes the first object to start at byte 8, just past the header, and compares
        // only as many bytes as the expected encoding has.
        ASSERT_GE(bytes->size(), 8 + expected.size());
        EXPECT_EQ(PropertyListData(bytes->begin() + 8, bytes->begin() + 8 + expected.size()), expected);
        const auto decoded = PropertyListSerialization::propertyList(*bytes);
        ASSERT_TRUE(decoded.has_value()) << decoded.error().description();
        // Each case ends with a round trip, so an encoding the reader cannot parse fails too.
        EXPECT_EQ(*decoded, c.value);
    }
}

TEST(PropertyListSerialization, SharesEqualTextsNumbersAndDatesButNotContainers) {
    PropertyListDictionary top{
        {"a", "same"},
        {"b", "same"},
        {"c", 1.5},
        {"d", 1.5},
        {"e", PropertyListDate{9}},
        {"f", PropertyListDate{9}},
        {"g", std::int64_t{7}},
        {"h", std::int64_t{7}},
        {"i", "a"},
        {"j", PropertyListArray{}},
        {"k", PropertyListArray{}},
    };
    const auto bytes = PropertyListSerialization::data(top);
    ASSERT_TRUE(bytes.has_value());
    // dictionary + 11 keys + "same" + 1.5 + date + 7 + two arrays ("a" reuses the key).
    EXPECT_EQ(trailerOf(*bytes).objectCount, 1u + 11 + 1 + 1 + 1 + 1 + 2);
    const auto decoded = PropertyListSerialization::propertyList(*bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, PropertyListValue(top));
}

TEST(PropertyListSerialization, NestedValuesRoundTripAndWidthsGrowWithTheObjectCount) {
    PropertyListArray numbers;
    for (std::int64_t i = 0; i < 255; ++i) numbers.push_back(i * 1000);
    // The array and 255 numbers: 256 objects, so references need two bytes.
    const auto wide = PropertyListSerialization::data(numbers);
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(trailerOf(*wide).referenceSize, 2);
    EXPECT_EQ(trailerOf(*wide).offsetSize, 2);
    // Dropping one number leaves 255 objects, for which one-byte references are expected.
    numbers.pop_back();
    const auto narrow = PropertyListSerialization::data(numbers);
    ASSERT_TRUE(narrow.has_value());
    EXPECT_EQ(trailerOf(*narrow).referenceSize, 1);

    // Mixes empty containers, a 70000-byte data blob whose length needs a wider count, and the
    // int64 extremes, whose encodings need all eight bytes.
    const PropertyListValue nested = PropertyListDictionary{
        {"numbers", numbers},
        {"empty", PropertyListDictionary{}},
        {"list",
         PropertyListArray{PropertyListArray{}, PropertyListDictionary{{"x", PropertyListData(70000, 1)}}}},
        {"limits", PropertyListArray{std::numeric_limits<std::int64_t>::min(),
                                     std::numeric_limits<std::int64_t>::max()}},
    };
    const auto bytes = PropertyListSerialization::data(nested);
    ASSERT_TRUE(bytes.has_value());
    const auto decoded = PropertyListSerialization::propertyList(*bytes);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().description();
    EXPECT_EQ(*decoded, nested);
}

TEST(PropertyListSerialization, RefusesToWriteWhatCannotBeEncoded) {
    // 0xC3 opens a two-byte UTF-8 sequence but 0x28 is not a continuation byte, so the text is not
    // valid UTF-8.
    const auto badText = PropertyListSerialization::data(record("STRING", std::string("\xC3\x28")));
    ASSERT_FALSE(badText.has_value());
    EXPECT_EQ(badText.error().code, Code::invalidString);
    const auto badKey =
        PropertyListSerialization::data(PropertyListDictionary{{std::string("\xED\xA0\x80"), 1}});
    ASSERT_FALSE(badKey.has_value());
    EXPECT_EQ(badKey.error().code, Code::invalidString);

    // Starts from one empty array and wraps it maximumDepth times, giving maximumDepth + 1 levels
    // of arrays, which both the writer and validate must refuse.
    PropertyListValue deep = PropertyListArray{};
    for (std::size_t i = 0; i < PropertyListSerialization::maximumDepth; ++i) {
        PropertyListArray wrapper;
        wrapper.push_back(std::move(deep));
        deep = std::move(wrapper);
    }
    EXPECT_EQ(PropertyListSerialization::data(deep).error().code, Code::nestingTooDeep);
    EXPECT_EQ(PropertyListSerialization::validate(deep).error().code, Code::nestingTooDeep);
}

TEST(PropertyListSerialization, ReadsWhatOtherWritersProduce) {
    const PropertyListValue expected = PropertyListDictionary{
        {"text", "plain"},
        {"unicode",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xF0\x9F\x8E\x89"},
        {"long", "a text longer than fifteen characters"},
        {"flag", true},
        {"off", false},
        {"small", 7},
        {"large", std::int64_t{5'000'000'000}},
        {"negative", -42},
        {"half", 0.5},
        {"third", 1.0 / 3.0},
        {"date", PropertyListDate{600'000'000}},
        {"bytes", PropertyListData{0x00, 0x01, 0x02, 0xFF}},
        {"list", PropertyListArray{"plain", PropertyListDictionary{{"k", "v"}}}},
    };
    // Both written by libplist: its binary form (with 4-byte reals) and its XML form.
    for (const char* fixture : {"libplist-written.bplist", "libplist-written.xml"}) {
        SCOPED_TRACE(fixture);
        // Both fixtures must decode to the same expected value, so the reader has to tell binary
        // from XML by the bytes alone.
        const PropertyListData bytes = readFixture(fixture);
        ASSERT_FALSE(bytes.empty());
        const auto decoded = PropertyListSerialization::propertyList(bytes);
        ASSERT_TRUE(decoded.has_value()) << decoded.error().description();
        EXPECT_EQ(*decoded, expected);
    }
}

TEST(PropertyListSerialization, ReadsXMLWithDatesFarOutEntitiesAndABom) {
    const std::string xml =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- a comment with <dict> in it -->\n"
        "<plist version=\"1.0\"><dict>"
        "<key>old</key><date>1800-01-01T00:00:00Z</date>"
        "<key>future</key><date>2500-06-01T12:00:00Z</date>"
        "<key>big</key><real>1e300</real>"
        "<key>text</key><string>a &amp; b &lt;c&gt; &#233;</string>"
        "<key>none</key><array/>"
        "</dict></plist>";
    const auto decoded = PropertyListSerialization::propertyList(xml);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().description();
    // Dates become seconds since the reference date, negative before it as the 1800 value shows.
    // The entities decode to &, <, > and é, and the leading byte order mark and comment must be
    // skipped.
    const PropertyListValue expected = PropertyListDictionary{
        {"old", PropertyListDate{-6'342'969'600.0}},
        {"future", PropertyListDate{15'760'008'000.0}},
        {"big", 1e300},
        {"text", "a & b <c> \xC3\xA9"},
        {"none", PropertyListArray{}},
    };
    EXPECT_EQ(*decoded, expected);
}

TEST(PropertyListSerialization, AnswersEveryMalformedInputWithADecodingError) {
    // Each binary case below patches its own copy of this known-good record, so each fault stands
    // alone.
    const PropertyListData gold = *PropertyListSerialization::data(record("STRING", "gold"));
    auto patched = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        PropertyListData copy = gold;
        std::size_t i = at;
        for (std::uint8_t b : bytes) copy[i++] = b;
        return copy;
    };
    // Trailer field offsets: +6 offset width, +7 reference width, +8 to +15 object count, +16 to
    // +23 top index, +24 to +31 offset table start.
    const std::size_t trailer = gold.size() - 32;
    // Builds a file with one-byte widths from raw objects, with object 0 on top.
    auto objects = [](std::vector<PropertyListData> list) {
        RawPlist plist;
        plist.objects = std::move(list);
        return plist.build();
    };

    struct Case {
        std::string name;
        PropertyListData bytes;
        Code expected;
    };
    // The record holds five objects (dictionary, two keys, two values), so top index 5 is past the
    // count. Byte 12 is a reference inside the top dictionary: 0x00 points it back at the
    // dictionary, 0x09 past the count. The offset table starts at 0x24, and 0x1f and 0x20 are a
    // text object's marker and first byte.
    const std::vector<Case> cases = {
        {"empty", {}, Code::notPropertyList},
        {"garbage", fromHex("de ad be ef"), Code::notPropertyList},
        {"other binary version", fromHex("62 70 6c 69 73 74 31 35 00"), Code::notPropertyList},
        {"header only", fromHex("62 70 6c 69 73 74 30 30"), Code::truncated},
        {"truncated trailer", PropertyListData(gold.begin(), gold.end() - 5), Code::invalidTrailer},
        {"zero offset size", patched(trailer + 6, {0}), Code::invalidTrailer},
        {"reference size nine", patched(trailer + 7, {9}), Code::invalidTrailer},
        {"object count larger than the data", patched(trailer + 8, {0, 0, 0, 0, 0x10, 0, 0, 0}),
         Code::invalidTrailer},
        {"no objects", patched(trailer + 15, {0}), Code::invalidTrailer},
        {"top object past the count", patched(trailer + 23, {5}), Code::offsetOutOfRange},
        {"offset table past the end", patched(trailer + 24, {0, 0, 0, 0, 0, 0, 0xff, 0xff}),
         Code::offsetOutOfRange},
        {"object offset past the end", patched(0x24 + 4, {0xf0}), Code::offsetOutOfRange},
        {"object offset inside the header", patched(0x24 + 4, {0x02}), Code::offsetOutOfRange},
        {"reference past the count", patched(12, {0x09}), Code::offsetOutOfRange},
        {"cyclic reference", patched(12, {0x00}), Code::cyclicReference},
        {"text running into the offset table", patched(0x1f, {0x5e}), Code::truncated},
        {"non-ASCII byte in ASCII text", patched(0x20, {0xe9}), Code::invalidString},
        {"unknown marker", patched(0x1f, {0x70}), Code::invalidObject},
        {"count that is not an integer", patched(0x1f, {0x5f}), Code::invalidObject},
        {"key that is not text", objects({{0xd1, 0x01, 0x01}, {0x10, 0x01}}), Code::invalidKey},
        {"unpaired surrogate", objects({{0x61, 0xd8, 0x00}}), Code::invalidString},
        {"128-bit integer beyond 64 bits",
         objects({fromHex("14 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00")}), Code::integerOutOfRange},
        {"identifier object", objects({{0x80, 0x01}}), Code::unsupportedObject},
        {"set object", objects({{0xc0}}), Code::unsupportedObject},
        {"null object", objects({{0x00}}), Code::unsupportedObject},
        {"one-byte real", objects({{0x20, 0x01}}), Code::invalidObject},
        {"array larger than the data", objects({{0xaf, 0x12, 0x7f, 0xff, 0xff, 0xff}}), Code::truncated},
        {"absurd nesting", nestedArrays(100'000, 1), Code::nestingTooDeep},
        {"reference bomb", nestedArrays(60, 2), Code::tooLarge},
        {"unterminated XML",
         PropertyListData{'<', 'p', 'l', 'i', 's', 't', '>', '<', 'd', 'i', 'c', 't', '>'}, Code::invalidXML},
    };
    // Every case must fail with its own code and a non-empty description. The reference bomb has
    // only 61 objects, but two references per level make 2^60 paths, which the size limit has to
    // catch before walking them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = PropertyListSerialization::propertyList(c.bytes);
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error().code, c.expected) << decoded.error().description();
        EXPECT_FALSE(decoded.error().description().empty());
    }

    // 100000 unclosed arrays are expected to fail as too deep, not as unterminated, so the depth
    // error comes before the missing end is reported.
    std::string deepXML = "<plist>";
    for (int i = 0; i < 100'000; ++i) deepXML += "<array>";
    EXPECT_EQ(PropertyListSerialization::propertyList(deepXML).error().code, Code::nestingTooDeep);
}

// libplist, which recurses, reads double-quoted text in a tag, a processing instruction or a declaration
// as text. The nesting count that runs before it must read it so too: a closing tag hidden there and
// counted would let nesting deep enough to overflow libplist's stack through.
TEST(PropertyListSerialization, CountsXMLNestingAsTheParserReadsQuotedText) {
    const std::vector<std::pair<std::string, std::string>> levels = {
        {"attribute", R"(<array x="></array>">)"},
        {"processing instruction", R"(<array><?pi x="?></array>"?>)"},
        {"declaration", R"(<array><!DOCTYPE x "></array>">)"},
    };
    // Repeats one level depth times, puts inner in the middle and closes with as many end tags.
    // The reserve counts 8 bytes per closing tag, so a million copies of the 21-byte attribute
    // level reserve about 29 MB.
    auto nested = [](const std::string& level, std::size_t depth, std::string_view inner) {
        std::string xml = "<plist>";
        xml.reserve(depth * (level.size() + 8) + 64);
        for (std::size_t i = 0; i < depth; ++i) xml += level;
        xml += inner;
        for (std::size_t i = 0; i < depth; ++i) xml += "</array>";
        return xml + "</plist>";
    };
    const PropertyListValue x("x");
    const PropertyListValue one(PropertyListArray{x});
    const PropertyListValue two(PropertyListArray{one});
    const PropertyListValue three(PropertyListArray{two});
    for (const auto& [name, level] : levels) {
        SCOPED_TRACE(name);
        // The quoted closing tags are text: three levels are three arrays.
        const auto shallow = PropertyListSerialization::propertyList(nested(level, 3, "<string>x</string>"));
        ASSERT_TRUE(shallow.has_value()) << shallow.error().description();
        EXPECT_EQ(*shallow, three);

        // A million real levels, since each quoted closing tag is text, must be refused as too
        // deep.
        const auto deep = PropertyListSerialization::propertyList(nested(level, 1'000'000, ""));
        ASSERT_FALSE(deep.has_value());
        EXPECT_EQ(deep.error().code, Code::nestingTooDeep);
    }
}

TEST(PropertyListSerialization, ARepeatedKeyKeepsItsFirstPlaceAndLastValue) {
    RawPlist plist;
    // {"b": 1, "a": 2, "b": 3}: keys 1, 2, 1 and values 3, 4, 5.
    plist.objects = {{0xd3, 0x01, 0x02, 0x01, 0x03, 0x04, 0x05},
                     {0x51, 'b'},
                     {0x51, 'a'},
                     {0x10, 1},
                     {0x10, 2},
                     {0x10, 3}};
    const auto decoded = PropertyListSerialization::propertyList(plist.build());
    ASSERT_TRUE(decoded.has_value()) << decoded.error().description();
    ASSERT_NE(decoded->dictionary(), nullptr);
    const PropertyListDictionary& dictionary = *decoded->dictionary();
    ASSERT_EQ(dictionary.size(), 2u);
    // begin() being "b" rather than "a" shows the dictionary keeps insertion order, not sorted
    // order, and that the repeated key was not moved.
    EXPECT_EQ(dictionary.begin()->first, "b");
    EXPECT_EQ(*dictionary.find("b"), PropertyListValue(3));
    EXPECT_EQ(*dictionary.find("a"), PropertyListValue(2));
}

// Every prefix and every single-byte change of a property list with all object kinds either decodes or
// fails cleanly (the sanitizers catch any out-of-bounds read on the way).
TEST(PropertyListSerialization, SurvivesEveryTruncationAndByteFlip) {
    const PropertyListValue sample = PropertyListDictionary{
        {"text",
         "Gr\xC3\xBC\xC3\x9F"
         "e and a longer tail"},
        {"list", PropertyListArray{1, 2.5, true, PropertyListDate{3}, PropertyListData{1, 2, 3}}},
        {"nested", PropertyListDictionary{{"text", "text"}}},
    };
    const PropertyListData bytes = *PropertyListSerialization::data(sample);
    std::size_t decodedCount = 0;
    // Every strict prefix must fail, the empty one included, since the trailer sits at the very
    // end.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        const auto decoded =
            PropertyListSerialization::propertyList(std::span<const std::uint8_t>(bytes.data(), length));
        EXPECT_FALSE(decoded.has_value()) << "prefix of " << length << " bytes";
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        // Five replacement values per byte. Where a value equals the byte already there, such as
        // 0x00 on a trailer pad byte, the copy is unchanged and decodes, which keeps decodedCount
        // above zero.
        for (std::uint8_t value : {0x00, 0x0f, 0x7f, 0x80, 0xff}) {
            PropertyListData copy = bytes;
            copy[at] = value;
            if (PropertyListSerialization::propertyList(copy).has_value()) ++decodedCount;
        }
    }
    // Some flips only change a value (a character, a number); most break the structure.
    EXPECT_GT(decodedCount, 0u);
    // bytes.size() * 5 is the number of copies tried, so this fails only if every one of them
    // decodes.
    EXPECT_LT(decodedCount, bytes.size() * 5);
}
