/*
 * Checks how AnyJSONValue reads JSON text, compares values and writes them back. Text is parsed
 * with nlohmann::json and converted through JsonValue into the value type. It is then encoded
 * again by the project's JSONCodec, so each case covers the case chosen, equality, the exact
 * output and the round trip together. Equality is checked in both directions, and the last test
 * shows that the typed accessors give null for every case but the value's own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "PrivateSide/Common/Network/JSONCodec.hpp"
#include "PrivateSide/Form/Model/AnyJSONValue.hpp"

using namespace tvm;

namespace {

using Value = AnyJSONValue;

// nlohmann parses first, so malformed text throws here instead of yielding a value. The conversion
// to the value type then picks the case from the parsed node.
Value decodeText(const std::string& text) {
    const auto document = nlohmann::json::parse(text);
    return JsonValue(document).as<Value>();
}

/// The value written by the project's encoder (compact, "/" escaped).
std::string encodeText(const Value& value) {
    // encodeBody returns an optional byte buffer. An empty result becomes a marker string, so the
    // comparison with the expected text fails readably instead of dereferencing nothing.
    const auto bytes = JSONCodec().encodeBody(value);
    if (!bytes) return "<encoding failed>";
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace

// Whole numbers become integers even when written as 3.0, 3e0 or -0.0. A number outside the int64
// range falls to a real: 9223372036854775808 is one above the maximum and comes back in exponent
// form. Object members are written with sorted keys, so {"b":…,"a":null} is sent as
// {"a":null,"b":…}, and "/" inside a string is escaped.
TEST(AnyJSONValue, DecodesInItsOrderAndEncodesEachCaseAsItsJsonForm) {
    struct Case {
        const char* json;
        Value expected;
        const char* encoded;
    };
    const std::vector<Case> cases{
        {"true", Value::boolean(true), "true"},
        {"false", Value::boolean(false), "false"},
        {"1", Value::integer(1), "1"},
        {"0", Value::integer(0), "0"},
        {"-42", Value::integer(-42), "-42"},
        {"3.0", Value::integer(3), "3"},
        {"3e0", Value::integer(3), "3"},
        {"-0.0", Value::integer(0), "0"},
        {"2.5", Value::real(2.5), "2.5"},
        {"-1e-3", Value::real(-0.001), "-0.001"},
        {"9223372036854775807", Value::integer(std::numeric_limits<std::int64_t>::max()),
         "9223372036854775807"},
        {"-9223372036854775808", Value::integer(std::numeric_limits<std::int64_t>::min()),
         "-9223372036854775808"},
        {"9223372036854775808", Value::real(9223372036854775808.0), "9.223372036854776e+18"},
        {"18446744073709551616", Value::real(18446744073709551616.0), "1.8446744073709552e+19"},
        {"1e19", Value::real(1e19), "1e+19"},
        {"\"12\"", Value::string("12"), "\"12\""},
        {"\"a/b\"", Value::string("a/b"), "\"a\\/b\""},
        {"null", Value::null(), "null"},
        {"[]", Value::array({}), "[]"},
        {"{}", Value::object({}), "{}"},
        {"[1,2.5,\"x\",null,[true]]",
         Value::array({Value::integer(1), Value::real(2.5), Value::string("x"), Value::null(),
                       Value::array({Value::boolean(true)})}),
         "[1,2.5,\"x\",null,[true]]"},
        {R"({"b":{"list":[{"n":3.0}]},"a":null})",
         Value::object(
             {{"a", Value::null()},
              {"b", Value::object({{"list", Value::array({Value::object({{"n", Value::integer(3)}})})}})}}),
         R"({"a":null,"b":{"list":[{"n":3}]}})"},
    };
    // Every case checks the case chosen, full equality, the exact encoded text, and that decoding
    // the encoded text gives an equal value again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const Value decoded = decodeText(c.json);
        // The kind is compared on its own so a wrong case is named in the failure, where equality
        // alone would only report false.
        EXPECT_EQ(decoded.kind(), c.expected.kind());
        EXPECT_TRUE(decoded == c.expected);
        EXPECT_EQ(encodeText(decoded), c.encoded);
        // What is sent back reads as the same value again.
        EXPECT_TRUE(decodeText(encodeText(decoded)) == decoded);
    }
}

// Rows show that equality needs the same case at every depth: integer 3 never equals real 3.0,
// even inside arrays. Text compares after canonical Unicode equivalence (composed and decomposed
// é, Angstrom sign and Å), but not compatibility, so the ligature differs from "fi", and letter
// case counts. Object member order is ignored, while array order and length are not.
TEST(AnyJSONValue, EqualityNeedsTheSameCaseAndEqualPayloads) {
    struct Case {
        const char* name;
        Value lhs;
        Value rhs;
        bool equal;
    };
    const std::vector<Case> cases{
        {"integer 3 and real 3.0", Value::integer(3), Value::real(3.0), false},
        {"arrays of integer 3 and of real 3.0", Value::array({Value::integer(3)}),
         Value::array({Value::real(3.0)}), false},
        {"integer 1 and true", Value::integer(1), Value::boolean(true), false},
        {"text \"1\" and integer 1", Value::string("1"), Value::integer(1), false},
        {"null and an empty object", Value::null(), Value::object({}), false},
        {"an empty array and an empty object", Value::array({}), Value::object({}), false},
        {"equal reals", Value::real(2.5), Value::real(2.5), true},
        {"different integers", Value::integer(2), Value::integer(3), false},
        {"composed and decomposed accent", Value::string("caf\u00E9"), Value::string("cafe\u0301"), true},
        {"Angstrom sign and A with ring", Value::string("\u212B"), Value::string("\u00C5"), true},
        {"letter case matters", Value::string("caf\u00E9"), Value::string("CAF\u00C9"), false},
        {"a ligature is only compatible", Value::string("\uFB01"), Value::string("fi"), false},
        {"members in the other order", decodeText(R"({"a":1,"b":[true]})"),
         decodeText(R"({"b":[true],"a":1})"), true},
        {"one member more", decodeText(R"({"a":1})"), decodeText(R"({"a":1,"b":2})"), false},
        {"one member less", decodeText(R"({"a":1,"b":2})"), decodeText(R"({"a":1})"), false},
        {"same keys, one value differs", decodeText(R"({"a":1,"b":2})"), decodeText(R"({"a":1,"b":3})"),
         false},
        {"keys in two normalisation forms", decodeText("{\"caf\u00E9\":1}"), decodeText("{\"cafe\u0301\":1}"),
         true},
        {"arrays in another order", decodeText("[1,2]"), decodeText("[2,1]"), false},
        {"arrays of different lengths", decodeText("[1,2]"), decodeText("[1,2,3]"), false},
        {"nested texts in two forms", decodeText("{\"x\":[{\"y\":\"caf\u00E9\"}]}"),
         decodeText("{\"x\":[{\"y\":\"cafe\u0301\"}]}"), true},
        {"nested integer against real", decodeText(R"({"x":[{"y":2.5}]})"), decodeText(R"({"x":[{"y":2}]})"),
         false},
        {"null and null", Value::null(), decodeText("null"), true},
    };
    // Both orders are checked so that a comparison looking only one way fails the one-member-more
    // or one-member-less rows. An example is walking just the left object's members.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.lhs == c.rhs, c.equal);
        EXPECT_EQ(c.rhs == c.lhs, c.equal);
    }
}

// The text "7" is reachable only through asString. asInt and asBool return null instead of
// converting, and a default-made value is null.
TEST(AnyJSONValue, AValueIsReadThroughItsCaseOnly) {
    const Value text = Value::string("7");
    EXPECT_EQ(text.kind(), Value::Case::stringValue);
    ASSERT_NE(text.asString(), nullptr);
    EXPECT_EQ(*text.asString(), "7");
    EXPECT_EQ(text.asInt(), nullptr);
    EXPECT_EQ(text.asBool(), nullptr);
    EXPECT_FALSE(text.isNull());
    EXPECT_TRUE(Value().isNull());
}
