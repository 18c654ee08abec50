/*
 * Checks form URL encoding of ordered name and value pairs: pairs are joined with & in the given
 * order, names and values are percent-encoded outside a kept character set, and a pair whose name
 * or value is not valid UTF-8 is dropped while the other pairs stay.
 */
#include "PrivateSide/Common/Network/FormEncoding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using Fields = std::vector<std::pair<std::string, std::string>>;

TEST(FormEncoding, EncodesPairsInOrderWithTheFormCharacterSet) {
    struct Case {
        std::string name;
        Fields fields;
        std::string expected;
    };
    // A space becomes %20 and never +, and &, = and + inside a name or value are escaped so they
    // cannot split or change a pair; an empty pair still writes its "=".
    const std::vector<Case> cases{
        {"empty", {}, ""},
        {"two pairs in the given order",
         {{"Message", "a b"}, {"LevelName", "error"}},
         "Message=a%20b&LevelName=error"},
        {"the same pairs the other way round",
         {{"LevelName", "error"}, {"Message", "a b"}},
         "LevelName=error&Message=a%20b"},
        {"separators inside a value", {{"Message", "x&y=z+1"}}, "Message=x%26y%3Dz%2B1"},
        {"separators inside a name", {{"a&b=c", "v"}}, "a%26b%3Dc=v"},
        {"UTF-8 bytes", {{"M", "\xC3\xA9"}}, "M=%C3%A9"},
        {"four-byte UTF-8", {{"M", "\xF0\x9F\x98\x80"}}, "M=%F0%9F%98%80"},
        {"characters kept as they are", {{"k", "AZaz09-._~!$'()*,;:[]"}}, "k=AZaz09-._~!$'()*,;:[]"},
        {"characters written as escapes",
         {{"k", "/?%#@\"<>\\^`{|}\n\t"}},
         "k=%2F%3F%25%23%40%22%3C%3E%5C%5E%60%7B%7C%7D%0A%09"},
        {"empty name and value", {{"", ""}}, "="},
        {"a NUL byte", {{"k", std::string("a\0b", 3)}}, "k=a%00b"},
        {"pairs that are not UTF-8 are left out",
         {{"bad", "\xff"}, {"ok", "1"}, {"\xC0\xAF", "overlong"}, {"s", "\xED\xA0\x80"}, {"cut", "\xE2\x82"}},
         "ok=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tvm::formURLEncode(c.fields), c.expected);
    }
}
