/*
 * Checks how log metadata is rendered: each text becomes a double-quoted literal with quotes,
 * backslashes and control characters escaped, and entries are joined in insertion order inside
 * brackets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrivateSide/Common/Logger/LogMetadata.hpp"

using namespace std::string_literals;

TEST(LogMetadata, TextsAreQuotedAndEscapedAsThePlatformPrintsThem) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // Control characters without a short escape, including a two-byte C1 one, use the braced
    // hexadecimal form; other bytes are copied unchanged.
    const std::vector<Case> cases = {
        {"plain", R"("plain")"},
        {"", R"("")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\dir)", R"("C:\\dir")"},
        {"a\nb\rc\td", R"("a\nb\rc\td")"},
        {"nul\0end"s, R"("nul\0end")"},
        {"\x1b[0m", R"("\u{1b}[0m")"},
        {"\x01\x1f\x7f", R"("\u{01}\u{1f}\u{7f}")"},
        {"next\xC2\x85line", R"("next\u{85}line")"},                   // C1 control NEL, two bytes in UTF-8
        {"caf\xC3\xA9 \xE2\x9C\x93", "\"caf\xC3\xA9 \xE2\x9C\x93\""},  // printable UTF-8 stays
        {"'single'", R"("'single'")"},
        {"cut\xC2", "\"cut\xC2\""},  // a truncated sequence passes through
    };
    for (const auto& c : cases) EXPECT_EQ(tvm::quotedTextLiteral(c.input), c.expected) << c.input;
}

TEST(LogMetadata, RendersEntriesInInsertionOrder) {
    EXPECT_EQ(tvm::renderMetadata({{"a", "b"}}), R"(["a": "b"])");
    EXPECT_EQ(tvm::renderMetadata({{"zeta", "1"}, {"alpha", "two words"}, {"k\"", "v\n"}}),
              R"(["zeta": "1", "alpha": "two words", "k\"": "v\n"])");
    // With no entries the result is "[:]" and not "[]", so empty metadata still renders as a
    // dictionary.
    EXPECT_EQ(tvm::renderMetadata({}), "[:]");
}
