/*
 * Tests the JSON codec that decodes response bytes into models and encodes models into request
 * bodies, failing with ApiError and writing one error line to its log. Small models in codectest
 * give fromJson and toJson overloads that the codec selects by type, and the fixture gives the
 * codec a recording log. Cases cover strict member rules, number ranges, tolerant lists,
 * acceptance of any single document, a nesting limit, compact output, refusal of unwritable
 * values, and repair of text that is not UTF-8 in every body written.
 */
#include "PrivateSide/Common/Network/JSONCodec.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Network/FormEncoding.hpp"
#include "PrivateSide/Common/Network/JsonBytes.hpp"
#include "PrivateSide/Common/RemoteLog/LogPayloadText.hpp"
#include "PrivateSide/EmbeddedFeedback/ResponseManager.hpp"
#include "PrivateSide/Form/Network/SurveyTakingModels.hpp"
#include "PrivateSide/Reporting/ApiReportingPayload.hpp"
#include "PrivateSide/WebSurvey/BTSPresenter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/StringUnicode.hpp"
#include "platform/oslog/LogSink.hpp"
#include "support/NetworkTestSupport.hpp"
#include "support/RemoteLogTestSupport.hpp"

using nettest::bytes;
using nettest::metadataValue;
using nettest::text;
using tvm::ApiError;
using tvm::EmptyResponse;
using tvm::JSONCodec;
using tvm::JsonValue;

namespace codectest {

// A one-member model used as a list entry; defaulted equality lets decoded lists be compared
// directly.
struct Item {
    std::string name{};
    friend bool operator==(const Item&, const Item&) = default;
};

// The std::type_identity tag selects this overload for Item, since overloads cannot differ by
// return type alone; a missing or wrongly typed name fails the decode with a path such as
// items[1].name.
Item fromJson(const JsonValue& value, std::type_identity<Item>) {
    const auto object = value.object();
    return {object.required<std::string>("name")};
}

// The writer is passed to take() as an rvalue and is not used afterwards.
nlohmann::json toJson(const Item& item) {
    tvm::JsonObjectWriter object;
    object.add("name", item.name);
    return std::move(object).take();
}

// Holds each kind the codec reads: text, a 32-bit signed and an 8-bit unsigned integer whose
// ranges are checked, a boolean, a real, an optional text, a nested list and a map of 64-bit
// counters.
struct Sample {
    std::string id{};
    std::int32_t count = 0;
    std::uint8_t level = 0;
    bool enabled = false;
    double ratio = 0;
    std::optional<std::string> note{};
    std::vector<Item> items{};
    std::map<std::string, std::int64_t> counters{};
    friend bool operator==(const Sample&, const Sample&) = default;
};

// counters is optional on read and becomes an empty map when absent or null, while note stays
// unset when absent or null.
Sample fromJson(const JsonValue& value, std::type_identity<Sample>) {
    const auto object = value.object();
    return {.id = object.required<std::string>("id"),
            .count = object.required<std::int32_t>("count"),
            .level = object.required<std::uint8_t>("level"),
            .enabled = object.required<bool>("enabled"),
            .ratio = object.required<double>("ratio"),
            .note = object.optional<std::string>("note"),
            .items = object.required<std::vector<Item>>("items"),
            .counters = object.optional<std::map<std::string, std::int64_t>>("counters")
                            .value_or(std::map<std::string, std::int64_t>{})};
}

// note is written only when present, while counters is always written, even when empty.
nlohmann::json toJson(const Sample& sample) {
    tvm::JsonObjectWriter object;
    object.add("id", sample.id);
    object.add("count", sample.count);
    object.add("level", sample.level);
    object.add("enabled", sample.enabled);
    object.add("ratio", sample.ratio);
    object.addIfPresent("note", sample.note);
    object.add("items", sample.items);
    object.add("counters", sample.counters);
    return std::move(object).take();
}

// A model whose list drops the entries it cannot read.
struct Shelf {
    std::vector<Item> items{};
};

// items itself is required, so a missing, null or non-list value still fails the whole document;
// only its entries are read tolerantly.
Shelf fromJson(const JsonValue& value, std::type_identity<Shelf>) {
    return {value.object().required<JsonValue>("items").tolerantList<Item>()};
}

// A model whose own encoding refuses.
struct Unwritable {};
// Throws so that the codec turns the model's own refusal into encodingError with this text in its
// log line.
nlohmann::json toJson(const Unwritable&) {
    throw tvm::JsonEncodingFailure("this model cannot be written");
}

}  // namespace codectest

namespace {

using codectest::Sample;

// decode feeds text as bytes through decodeResponse, and the codec writes to the recording log
// that lines() reads.
class JSONCodecTest : public ::testing::Test {
protected:
    template <typename T>
    std::expected<T, ApiError> decode(const std::string& json) const {
        return codec->decodeResponse<T>(bytes(json));
    }

    std::vector<tvmtest::RecordedLine> lines(std::string_view message) const {
        return log->linesWith(message);
    }

    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<JSONCodec> codec = std::make_shared<JSONCodec>(log);
};

// One "JSON decoding failed" line, an error line of the network tag offered to the remote log; answers
// its "error" text.
std::string expectOneDecodingLine(const tvmtest::RecordingLog& log) {
    const auto all = log.lines();
    EXPECT_EQ(all.size(), 1u);
    // Stops before indexing when the count check failed, so an empty list is never read.
    if (all.size() != 1) return {};
    EXPECT_EQ(all[0].message, "JSON decoding failed");
    EXPECT_TRUE(all[0].error);
    EXPECT_EQ(all[0].tag, tvm::LogTag::network);
    EXPECT_TRUE(all[0].sendRemote);
    EXPECT_EQ(nettest::metadataKeys(all[0].metadata), std::vector<std::string>{"error"});
    return metadataValue(all[0].metadata, "error").value_or("");
}

// A valid Sample document: level 255 is the top of its type, the counter is 2^53 + 1, which a
// double cannot hold exactly, and the unknown member holds nested data the model must ignore.
constexpr const char* kValidSample =
    R"({"id":"i1","count":-7,"level":255,"enabled":true,"ratio":0.5,"note":"n","items":[{"name":"a"},{"name":"b"}],)"
    R"("counters":{"x":9007199254740993},"unknown":{"deep":[1,2,3]}})";

TEST_F(JSONCodecTest, DecodesAModelWithEveryBuiltInKindAndIgnoresUnknownMembers) {
    const auto sample = decode<Sample>(kValidSample);
    ASSERT_TRUE(sample) << sample.error().errorMessage();
    const Sample expected{.id = "i1",
                          .count = -7,
                          .level = 255,
                          .enabled = true,
                          .ratio = 0.5,
                          .note = "n",
                          .items = {{"a"}, {"b"}},
                          .counters = {{"x", 9007199254740993}}};
    EXPECT_EQ(*sample, expected);
    // A successful decode writes no line.
    EXPECT_TRUE(log->lines().empty());
}

TEST_F(JSONCodecTest, MemberRulesAreStrict) {
    // Each case changes one member of an otherwise valid sample; `path` is the failing member, empty
    // when the document must decode.
    struct Case {
        std::string member;
        std::string replacement;  // empty: remove the member
        std::string path;
    };
    const std::vector<Case> cases{
        {"id", "", "id"},             // required member missing
        {"id", "null", "id"},         // required member null
        {"id", "5", "id"},            // a number where text is expected
        {"enabled", "1", "enabled"},  // only true/false are booleans
        {"enabled", R"("true")", "enabled"},
        {"count", "2.5", "count"},  // an integer must be integral
        {"count", "2.0", ""},       // a real without fraction is integral
        {"count", "1e3", ""},
        {"count", "2147483647", ""},
        {"count", "2147483648", "count"},  // beyond the type's range
        {"count", "-2147483649", "count"},
        {"count", R"("3")", "count"},
        {"level", "256", "level"},
        {"level", "-1", "level"},
        {"ratio", "3", ""},  // an integer is taken as a real
        {"ratio", "true", "ratio"},
        {"note", "", ""},       // optional member absent
        {"note", "null", ""},   // optional member null
        {"note", "5", "note"},  // optional member of the wrong type
        {"items", "{}", "items"},
        {"items", R"([{"name":"a"},{"name":1}])", "items[1].name"},
        {"items", R"([{"name":"a"},null])", "items[1]"},
        {"counters", R"({"x":"1"})", "counters.x"},
        {"counters", "null", ""},
    };
    // Each case starts from a fresh copy of the valid document, so only the one member differs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member + " = " + (c.replacement.empty() ? "<absent>" : c.replacement));
        auto document = nlohmann::json::parse(kValidSample);
        if (c.replacement.empty()) {
            document.erase(c.member);
        } else {
            document[c.member] = nlohmann::json::parse(c.replacement);
        }
        log->clear();
        const auto sample = decode<Sample>(document.dump());
        if (c.path.empty()) {
            EXPECT_TRUE(sample) << sample.error().errorMessage();
            EXPECT_TRUE(log->lines().empty());
        } else {
            ASSERT_FALSE(sample);
            EXPECT_EQ(sample.error(), ApiError::decodingError());
            const auto error = expectOneDecodingLine(*log);
            // The failure text names the member path followed by a colon, for example
            // "items[1].name:" for a field of a list entry.
            EXPECT_NE(error.find(c.path + ":"), std::string::npos) << error;
        }
    }
}

// 1e3 must read as the integer 1000 and -12 as a real, the counters reach both ends of int64, 2^63
// and 9.3e18 lie above it, and 1e400 overflows a double.
TEST_F(JSONCodecTest, DecodedNumbersKeepTheirValue) {
    const auto sample = decode<Sample>(
        R"({"id":"","count":1e3,"level":0,"enabled":false,"ratio":-12,"items":[],"counters":{"max":9223372036854775807,"min":-9223372036854775808}})");
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->count, 1000);
    EXPECT_EQ(sample->ratio, -12.0);
    EXPECT_EQ(sample->counters.at("max"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(sample->counters.at("min"), std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(decode<std::int64_t>("9223372036854775808"));
    EXPECT_FALSE(decode<std::int64_t>("9.3e18"));
    EXPECT_FALSE(decode<double>("1e400"));  // not a finite real
}

TEST_F(JSONCodecTest, ATolerantListKeepsTheEntriesThatDecodeInOrder) {
    using codectest::Item;
    using codectest::Shelf;
    struct Case {
        const char* json;
        std::optional<std::vector<Item>> items;  // none: the document fails
    };
    // In the first list only the entries named a and c decode, the extra member x being ignored; a
    // wrong type, null, a bare string, an empty object and a nested list are dropped.
    const std::vector<Case> cases{
        {R"({"items":[{"name":"a"},{"name":1},null,"b",{},{"name":"c","x":2},[{"name":"d"}]]})",
         std::vector<Item>{{"a"}, {"c"}}},
        {R"({"items":[null,{"name":null}]})", std::vector<Item>{}},
        {R"({"items":[]})", std::vector<Item>{}},
        {R"({"items":{"name":"a"}})", std::nullopt},
        {R"({"items":"a"})", std::nullopt},
        {R"({"items":null})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        log->clear();
        const auto shelf = decode<Shelf>(c.json);
        if (c.items) {
            ASSERT_TRUE(shelf.has_value());
            EXPECT_EQ(shelf->items, *c.items);
            // Dropped entries leave no trace.
            EXPECT_TRUE(log->lines().empty());
        } else {
            ASSERT_FALSE(shelf.has_value());
            // A failing items member puts "items: " at the start of the line's error text.
            EXPECT_EQ(expectOneDecodingLine(*log).rfind("items: ", 0), 0u);
        }
    }
}

// EmptyResponse accepts any single well-formed document, scalars and surrounding whitespace
// included; empty or cut-off input, trailing content, a second document, a trailing comma, single
// quotes and invalid UTF-8 fail with decodingError and one line.
TEST_F(JSONCodecTest, EmptyResponseAcceptsEveryDocumentAndNothingElse) {
    struct Case {
        std::string body;
        bool decodes;
    };
    const std::vector<Case> cases{
        {"{}", true},
        {"[]", true},
        {"null", true},
        {R"({"a":[1,{"b":null}],"c":"d"})", true},
        {" \n\t\"text\" ", true},
        {"0", true},
        {"", false},
        {"{", false},
        {"not json", false},
        {"{} []", false},  // two documents
        {"{}x", false},
        {R"({"a":1,})", false},
        {"{'a':1}", false},
        {"\"\xff\"", false},  // not UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        log->clear();
        const auto decoded = decode<EmptyResponse>(c.body);
        EXPECT_EQ(decoded.has_value(), c.decodes);
        if (c.decodes) {
            EXPECT_TRUE(log->lines().empty());
        } else {
            EXPECT_EQ(decoded.error(), ApiError::decodingError());
            expectOneDecodingLine(*log);
        }
    }
}

TEST_F(JSONCodecTest, NestingBeyondTheLimitIsRefusedWithoutRecursion) {
    // Wraps the number 1 in depth levels of arrays or single-member objects; depth 2 with arrays
    // gives [[1]].
    const auto nested = [](std::size_t depth, bool objects) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i) text += objects ? R"({"a":)" : "[";
        text += "1";
        for (std::size_t i = 0; i < depth; ++i) text += objects ? "}" : "]";
        return text;
    };
    const std::size_t limit = JSONCodec::maximumNestingDepth;
    struct Case {
        std::size_t depth;
        bool objects;
        bool decodes;
    };
    // Exactly maximumNestingDepth levels decode and one more fails; a million levels must also be
    // refused with one line rather than descended into.
    const std::vector<Case> cases{
        {limit, false, true},     {limit + 1, false, false}, {limit, true, true},
        {limit + 1, true, false}, {1'000'000, false, false}, {1'000'000, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + (c.objects ? " objects" : " arrays"));
        log->clear();
        const auto decoded = decode<EmptyResponse>(nested(c.depth, c.objects));
        EXPECT_EQ(decoded.has_value(), c.decodes);
        if (!c.decodes) expectOneDecodingLine(*log);
    }
}

TEST_F(JSONCodecTest, EncodesCompactlyWithEscapedSlashesAndRawUTF8) {
    const Sample sample{.id = "a/b",
                        .count = 3,
                        .level = 1,
                        .enabled = true,
                        .ratio = 0.25,
                        .note = std::nullopt,
                        .items = {{"caf\xC3\xA9 \xF0\x9F\x98\x80"}},
                        .counters = {{"k/1", -1}}};
    // The encoded item name holds a space, so the count of spaces below shows that no other blank
    // was written.
    const auto encoded = codec->encodeBody(sample);
    ASSERT_TRUE(encoded) << encoded.error().errorMessage();
    const std::string json = text(*encoded);

    // Slashes in text values and member names are written as \/, while non-ASCII UTF-8 is copied
    // as raw bytes.
    EXPECT_NE(json.find(R"("a\/b")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("k\/1")"), std::string::npos) << json;
    EXPECT_EQ(json.find("a/b"), std::string::npos) << json;
    EXPECT_NE(json.find("caf\xC3\xA9 \xF0\x9F\x98\x80"), std::string::npos) << json;  // not \u escapes
    // Compact: no blank outside the one inside a text value, no line break.
    EXPECT_EQ(json.find('\n'), std::string::npos);
    EXPECT_EQ(std::count(json.begin(), json.end(), ' '), 1) << json;
    // An absent optional member is left out.
    EXPECT_EQ(json.find("note"), std::string::npos) << json;

    // What was written reads back as the same model.
    const auto decoded = codec->decodeResponse<Sample>(*encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, sample);
    EXPECT_TRUE(log->lines().empty());
}

TEST_F(JSONCodecTest, UnwritableValuesFailWithOneLine) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string name;
        std::function<std::expected<std::vector<std::uint8_t>, ApiError>(const JSONCodec&)> encode;
        std::string errorPart;  // expected in the line's "error" text
    };
    // Non-finite reals fail wherever they sit, as a member, inside a list or as the whole body,
    // and a model's own throw fails too; each gives encodingError and one network line whose error
    // text names the cause.
    const std::vector<Case> cases{
        {"NaN member", [&](const JSONCodec& c) { return c.encodeBody(Sample{.ratio = nan}); }, "finite"},
        {"infinite member", [&](const JSONCodec& c) { return c.encodeBody(Sample{.ratio = inf}); }, "finite"},
        {"negative infinity in a list",
         [&](const JSONCodec& c) {
             return c.encodeBody(std::vector<double>{1.0, -inf});
         },
         "finite"},
        {"bare NaN", [&](const JSONCodec& c) { return c.encodeBody(nan); }, "finite"},
        {"a model's own refusal", [](const JSONCodec& c) { return c.encodeBody(codectest::Unwritable{}); },
         "this model cannot be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        const auto encoded = c.encode(*codec);
        ASSERT_FALSE(encoded);
        EXPECT_EQ(encoded.error(), ApiError::encodingError());
        const auto all = log->lines();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].message, "JSON encoding failed");
        EXPECT_TRUE(all[0].error);
        EXPECT_EQ(all[0].tag, tvm::LogTag::network);
        EXPECT_TRUE(all[0].sendRemote);
        EXPECT_NE(metadataValue(all[0].metadata, "error").value_or("").find(c.errorPart), std::string::npos);
    }
    // Finite extremes are fine.
    EXPECT_TRUE(codec->encodeBody(std::vector<double>{std::numeric_limits<double>::max(), -0.0}));
}

// Text that is not UTF-8, as a host's views or its older integration can hold it: a Latin-1 "é", a
// truncated sequence, a byte that never starts one and an encoded surrogate.
const std::string kIllFormed = "Caf\xE9 \xC3 \xFF \xED\xA0\x80";
// Each bad sequence of kIllFormed becomes one U+FFFD, except the encoded surrogate, whose three
// bytes become three.
const std::string kRepaired = "Caf\uFFFD \uFFFD \uFFFD \uFFFD\uFFFD\uFFFD";

// The value of the form field `name` in `form`, or a text that is no JSON when the field is missing.
std::string formField(const std::string& form, const std::string& name) {
    for (const auto& [field, value] : remotelogtest::decodeForm(form))
        if (field == name) return value;
    // A missing field yields text that cannot parse as JSON, so the later check reports it instead
    // of matching by accident.
    return "<no " + name + " field>";
}

TEST_F(JSONCodecTest, IllFormedTextIsWrittenRepairedInEveryBody) {
    struct Case {
        std::string name;
        // Writes a body that carries `kIllFormed` and answers the JSON text that holds it.
        std::function<std::string()> write;
        // Where in that JSON the text sits.
        std::string at;
    };
    // A failed encode yields text that cannot parse as JSON, so the case fails visibly.
    const auto encoded = [](const std::expected<std::vector<std::uint8_t>, ApiError>& body) {
        return body ? text(*body) : std::string("<not written>");
    };
    const std::vector<Case> cases{
        {"a text value", [&] { return encoded(codec->encodeBody(kIllFormed)); }, ""},
        {"a member name and its value",
         [&] {
             // The pointer reaches the member only if its name was repaired, and its value must be
             // repaired as well.
             return encoded(codec->encodeBody(std::map<std::string, std::string>{{kIllFormed, kIllFormed}}));
         },
         "/" + kRepaired},
        {"a report",
         [&] {
             const tvm::ApiReportingPayload payload{
                 .metadata = {"P1", "B1", "fra1"},
                 .events = {{.timestamp = 1'700'000'000'000,
                             .operation = "display",
                             .segments = {{"appElement", "Screen", kIllFormed}}}}};
             return encoded(codec->encodeBody(payload));
         },
         "/events/0/segments/0/identifier"},
        {"an answer of a native form",
         [&] {
             const tvm::SubmitSurveyResponsesRequest request{
                 .surveyConnection = tvm::AnyJSONValue::string("c"),
                 .answers = {{.elementId = "q1", .value = tvm::AnyJSONValue::string(kIllFormed)}}};
             return encoded(codec->encodeBody(request));
         },
         "/answers/0/value"},
        {"an answer of the embedded dialog, to its session",
         [] {
             return text(tvm::jsonBytes(
                 tvm::ResponseManager::makeSessionUpdateBody("S1", {}, {{"q1", kIllFormed}}, {})));
         },
         "/responses/q1"},
        {"an answer of the embedded dialog, as a form post",
         [] {
             const auto form = tvm::ResponseManager::makeFormPostBody({{"q1", kIllFormed}}, {});
             // Form bodies carry their JSON inside a field, so the field is decoded first and its
             // value parsed.
             return form ? formField(*form, "T_PostResponse") : std::string("<not written>");
         },
         "/q1"},
        {"the web survey's page body",
         [&] {
             return text(tvm::makeSurveyBody("EN", {{"plan", kIllFormed}}, log));
         },
         "/plan"},
        {"a remote log entry",
         [] {
             const auto form =
                 tvm::formURLEncode({{"Message", tvm::serializeLogPayload({{"logMessage", kIllFormed}})},
                                     {"LevelName", "error"}});
             return formField(form, "Message");
         },
         "/logMessage"},
    };
    // Every writer's output must be valid UTF-8, hold the repaired text at its JSON pointer and
    // write no line; an empty pointer names the whole document, used where the body is the bare
    // text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        const std::string json = c.write();
        EXPECT_TRUE(foundation::isValidUTF8(json));
        const auto parsed = nlohmann::json::parse(json, nullptr, false);
        const nlohmann::json::json_pointer at(c.at);
        if (parsed.is_discarded() || !parsed.contains(at)) {
            ADD_FAILURE() << "no text at \"" << c.at << "\" in: " << json;
            continue;
        }
        EXPECT_EQ(parsed.at(at), kRepaired);
        // Nothing failed on the way, and nothing said so.
        EXPECT_TRUE(log->lines().empty());
    }
}

TEST(JsonText, RepairsTextByTheRuleOfThePlatformsStrings) {
    // Each ill-formed sequence, and each maximal part of one, is one U+FFFD, exactly as in a string
    // the platform holds: the body says what the SDK kept of the text.
    const std::vector<std::string> texts{"a\x80z",           "\xFF\xFE",     "caf\xC3",
                                         "\xE2\x82x",        "\xC0\xAF",     "\xED\xA0\x80",
                                         "\xF4\x90\x80\x80", "\xF0\x9F\x98", "\xE2\x82\xF0\x9F\x98!",
                                         "Caf\xE9",          kIllFormed};
    for (const auto& illFormed : texts) {
        SCOPED_TRACE(::testing::PrintToString(illFormed));
        const std::string repaired = foundation::replacingInvalidUTF8(illFormed);
        // jsonText must give the same output for the ill-formed text and for its platform repair,
        // both as a value and as a member name.
        EXPECT_EQ(tvm::jsonText(illFormed), tvm::jsonText(repaired));
        EXPECT_EQ(tvm::jsonText(nlohmann::json::object({{illFormed, 1}})),
                  tvm::jsonText(nlohmann::json::object({{repaired, 1}})));
    }
}

// A codec built without a log writes nothing to the platform even when decoding fails; one built
// on the shared log writes both failure lines under NETWORK, without the tag prefix because the
// shared log starts at info.
TEST(JSONCodecLog, ACodecWritesItsLinesThroughItsLoggerAndNoneWithout) {
    auto sink = std::make_shared<oslog::CapturingLogSink>();
    oslog::ScopedLogSink scoped(sink);
    const JSONCodec silent;
    EXPECT_FALSE(silent.decodeResponse<EmptyResponse>(bytes("nope")));
    EXPECT_TRUE(sink->messages("NETWORK").empty());

    const JSONCodec codec(tvm::TovenmarkLog::shared());
    EXPECT_FALSE(codec.decodeResponse<EmptyResponse>(bytes("nope")));
    EXPECT_FALSE(codec.encodeBody(std::numeric_limits<double>::infinity()));
    const auto messages = sink->messages("NETWORK");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].rfind("[T-TVM] JSON decoding failed [\"error\": ", 0), 0u) << messages[0];
    EXPECT_EQ(messages[1].rfind("[T-TVM] JSON encoding failed [\"error\": ", 0), 0u) << messages[1];
}

}  // namespace
