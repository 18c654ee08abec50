/*
 * Tests serializeLogPayload's pretty-printed JSON text: two-space indent, a space on each side of
 * the colon, keys in ascending byte order, and an empty object written as an opening brace, a
 * blank line and a closing brace. Slashes are escaped, as are quotes, backslashes and control
 * characters below 0x20. DEL and valid UTF-8 are left raw, while invalid UTF-8 in keys or values
 * is replaced with U+FFFD. Where nothing was replaced, the text is parsed back with nlohmann::json
 * to confirm the members are recovered.
 */
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "PrivateSide/Common/RemoteLog/LogPayloadText.hpp"

using namespace tvm;

TEST(LogPayloadText, WritesThePlatformsPrettyPrintedForm) {
    struct Case {
        const char* name;
        LogPayloadMembers members;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"empty", {}, "{\n\n}"},
        {"one member", {{"logTag", "NETWORK"}}, "{\n  \"logTag\" : \"NETWORK\"\n}"},
        {"keys in ascending byte order",
         {{"b", "2"}, {"Z", "3"}, {"a", "1"}},
         "{\n  \"Z\" : \"3\",\n  \"a\" : \"1\",\n  \"b\" : \"2\"\n}"},
        {"slashes, quotes and backslashes",
         {{"url", "https://h/p?q=\"x\"\\"}},
         "{\n  \"url\" : \"https:\\/\\/h\\/p?q=\\\"x\\\"\\\\\"\n}"},
        {"control characters",
         {{"k", std::string("\b\f\n\r\t\x01\x1f\x7f", 8)}},
         "{\n  \"k\" : \"\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\"\n}"},
        {"NUL", {{"k", std::string("a\0b", 3)}}, "{\n  \"k\" : \"a\\u0000b\"\n}"},
        {"UTF-8 stays as it is",
         {{"k", "Gr\xC3\xBC\xC3\x9F \xF0\x9F\x99\x82"}},
         "{\n  \"k\" : \"Gr\xC3\xBC\xC3\x9F \xF0\x9F\x99\x82\"\n}"},
        {"invalid UTF-8 becomes U+FFFD",
         {{"k",
           "a\xFF"
           "b\xC3"
           "c\xED\xA0\x80"
           "d\xC0\xAF"}},
         "{\n  \"k\" : \"a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"
         "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
         "d\xEF\xBF\xBD\xEF\xBF\xBD\"\n}"},
        {"invalid UTF-8: a truncated sequence is one U+FFFD, in a key too",
         {{"k\xF0\x9F\x98", "\xE2\x82x"}},
         "{\n  \"k\xEF\xBF\xBD\" : \"\xEF\xBF\xBDx\"\n}"},
    };
    for (const auto& c : cases) {
        const std::string text = serializeLogPayload(c.members);
        EXPECT_EQ(text, c.expected) << c.name;
        // Whatever the form, a JSON reader gets the members back (with replacements where needed).
        if (c.members.empty() || std::string(c.name).starts_with("invalid")) continue;
        std::map<std::string, std::string> read;
        const auto parsed = nlohmann::json::parse(text);
        // The JSON reader undoes the escapes, including the escaped slashes, so the recovered
        // strings should equal the input members.
        for (const auto& [key, value] : parsed.items()) read.emplace(key, value.get<std::string>());
        EXPECT_EQ(read, (std::map<std::string, std::string>(c.members.begin(), c.members.end()))) << c.name;
    }
}
