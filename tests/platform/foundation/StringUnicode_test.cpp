#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/StringUnicode.hpp"

namespace {

TEST(StringUnicodeTest, TrimsWhitespacesAndNewlinesAtBothEndsOnly) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"  MONDAY\n", "MONDAY"},
        {"\t\r\n\v\f zh-cn \n", "zh-cn"},
        {"a b\tc", "a b\tc"},
        {"", ""},
        {"  ", ""},
        {"\u00A0\u2003x\u2028\u2029\u0085\u3000", "x"},  // no-break and em spaces, separators, NEL
        {"\u200Bx\u200B", "\u200Bx\u200B"},              // a zero-width space is no white space
        {" \xff ", "\xff"},                              // ill-formed bytes stay
        {"x \xe2\x80", "x \xe2\x80"},                    // a cut-off sequence at the end stays
        {"\xe2\x80\x83", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(foundation::trimmingWhitespacesAndNewlines(c.text), c.expected) << "'" << c.text << "'";
    }
}

TEST(StringUnicodeTest, CasingUsesTheFullDefaultMapping) {
    EXPECT_EQ(foundation::uppercased("zh-hans, straße"), "ZH-HANS, STRASSE");
    EXPECT_EQ(foundation::uppercased("istanbul"), "ISTANBUL");  // no Turkish dotted capital
    EXPECT_EQ(foundation::lowercased("ÀÉÎ MONDAY"), "àéî monday");
    EXPECT_EQ(foundation::lowercased("ΟΔΟΣ"), "οδος");
    EXPECT_EQ(foundation::lowercased("İ"), "i\u0307");
    EXPECT_EQ(foundation::uppercased(""), "");
    EXPECT_EQ(foundation::uppercased("a\xff\u00e9"), "A\xff\u00c9");
}

TEST(StringUnicodeTest, CountsUserPerceivedCharacters) {
    struct Case {
        std::string text;
        std::size_t count;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\U0001F1EB\U0001F1F7", 1},                                        // flag of France
        {"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", 2},                    // two flags
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", 1},  // family
        {"\U0001F44D\U0001F3FD", 1},                                        // thumbs up, skin tone
        {"e\u0301", 1},                                                     // e and a combining accent
        {"\r\n", 1},
        {"\u1100\u1161\u11A8", 1},  // Hangul jamo syllable
        {"a\xff"
         "b",
         3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(foundation::graphemeCount(c.text), c.count) << "'" << c.text << "'";
    }
}

TEST(StringUnicodeTest, ABoundedCountStopsOnePastTheLimit) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    struct Case {
        std::string text;
        std::size_t limit;
        std::size_t count;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"abc", 0, 1},
        {"abc", 3, 3},
        {"abc", 2, 3},
        {family + family + family, 2, 3},  // 75 bytes, 3 characters: more bytes than the limit
        {family + family, 2, 2},
        {std::string(1 << 20, 'x'), 250, 251},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(foundation::graphemeCount(c.text, c.limit), c.count)
            << c.text.size() << " bytes, " << c.limit;
    }
}

TEST(StringUnicodeTest, IllFormedUTF8BecomesReplacementCharacters) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> replaced;  // none: well-formed, kept as it is
    };
    const std::string r = "\uFFFD";
    const Case cases[] = {
        {"well-formed", "a\u00E9\U0001F1E8\U0001F1ED\uFFFDz", std::nullopt},
        {"NUL is a character", std::string("a\0b", 3), std::nullopt},
        {"stray continuation", "a\x80z", "a" + r + "z"},
        {"lead byte never used", "\xFF\xFE", r + r},
        {"truncated at the end", "caf\xC3", "caf" + r},
        {"truncated before ASCII", "\xE2\x82x", r + "x"},
        {"overlong slash", "\xC0\xAF", r + r},
        {"encoded surrogate", "\xED\xA0\x80", r + r + r},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(foundation::isValidUTF8(c.text), !c.replaced);
        const auto replaced = foundation::replacingInvalidUTF8(c.text);
        EXPECT_EQ(replaced, c.replaced.value_or(c.text));
        EXPECT_TRUE(foundation::isValidUTF8(replaced));
    }
}

TEST(StringUnicodeTest, AByteBoundedPrefixNeverEndsInsideASequence) {
    const std::string text = "ab\u00E9\U0001F600";  // 2 + 2 + 4 bytes
    EXPECT_EQ(foundation::utf8PrefixWithin(text, 100), text);
    EXPECT_EQ(foundation::utf8PrefixWithin(text, 8), text);
    EXPECT_EQ(foundation::utf8PrefixWithin(text, 7), "ab\u00E9");
    EXPECT_EQ(foundation::utf8PrefixWithin(text, 5), "ab\u00E9");
    EXPECT_EQ(foundation::utf8PrefixWithin(text, 3), "ab");
    EXPECT_EQ(foundation::utf8PrefixWithin(text, 0), "");
}

TEST(StringUnicodeTest, PrefixesCutBetweenUserPerceivedCharacters) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    const std::string text = family + "e\u0301x";
    EXPECT_EQ(foundation::graphemePrefix(text, 0), "");
    EXPECT_EQ(foundation::graphemePrefix(text, 1), family);
    EXPECT_EQ(foundation::graphemePrefix(text, 2), family + "e\u0301");
    EXPECT_EQ(foundation::graphemePrefix(text, 3), text);
    EXPECT_EQ(foundation::graphemePrefix(text, 250), text);
}

TEST(StringUnicodeTest, ComparesIgnoringCase) {
    struct Case {
        std::string lhs;
        std::string rhs;
        std::weak_ordering expected;
    };
    const Case cases[] = {
        {"device_model", "DEVICE_MODEL", std::weak_ordering::equivalent},
        {"Device_Model", "device_model", std::weak_ordering::equivalent},
        {"DEVICE MODEL", "DEVICE_MODEL", std::weak_ordering::less},
        {"t_language", "T_Language", std::weak_ordering::equivalent},
        {"Straße", "STRASSE", std::weak_ordering::equivalent},
        {"\u00C9t\u00E9", "e\u0301TE\u0301", std::weak_ordering::equivalent},  // composed and decomposed
        {"a", "B", std::weak_ordering::less},
        {"b", "A", std::weak_ordering::greater},
        {"", "", std::weak_ordering::equivalent},
        {"", "a", std::weak_ordering::less},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(foundation::caseInsensitiveCompare(c.lhs, c.rhs), c.expected) << c.lhs << " / " << c.rhs;
        EXPECT_EQ(foundation::equalsIgnoringCase(c.lhs, c.rhs), c.expected == std::weak_ordering::equivalent);
    }
}

TEST(StringUnicodeTest, AsciiComparisonAgreesWithTheFullUnicodeOne) {
    // Plain ASCII is compared without ICU; the same pair with a shared non-ASCII tail goes through ICU
    // and must order alike (the texts differ before the tail, or are equal). The letters' neighbours
    // ('@', '[', '`', '{', '_') would show a fold that reaches beyond A to Z.
    const std::vector<std::string> texts{"plan", "PLAN", "Plan", "plam", "p@an", "p[an", "p`an", "p{an",
                                         "p_an", "P_AN", "pla1", "pLaN", "zzzz", "AAAA", "aaaa", "~~~~"};
    const std::string tail = "\u00E9";
    for (const auto& lhs : texts) {
        for (const auto& rhs : texts) {
            EXPECT_EQ(foundation::caseInsensitiveCompare(lhs, rhs),
                      foundation::caseInsensitiveCompare(lhs + tail, rhs + tail))
                << lhs << " / " << rhs;
        }
    }
    // A non-ASCII text still meets an ASCII one through ICU: the Kelvin sign folds to k.
    EXPECT_TRUE(foundation::equalsIgnoringCase("\u212Aey", "KEY"));
    EXPECT_TRUE(foundation::equalsIgnoringCase("\u017Fdk_version", "SDK_VERSION"));  // long s
}

TEST(StringUnicodeTest, EqualityTreatsCanonicallyEquivalentTextsAsEqual) {
    EXPECT_TRUE(foundation::canonicallyEquals("caf\u00E9", "cafe\u0301"));
    EXPECT_TRUE(foundation::canonicallyEquals("\u212B", "\u00C5"));  // Angstrom sign and A with ring
    EXPECT_FALSE(foundation::canonicallyEquals("caf\u00E9", "CAF\u00C9"));
    EXPECT_FALSE(foundation::canonicallyEquals("\uFB01", "fi"));  // a ligature is only compatible
    EXPECT_FALSE(foundation::canonicallyEquals("gold", "gold "));
    // Different ASCII texts are never equivalent, but an ASCII text may be to one that is not: the
    // Kelvin sign and the Greek question mark decompose to ASCII letters and marks.
    EXPECT_FALSE(foundation::canonicallyEquals("order_delivered", "purchase"));
    EXPECT_TRUE(foundation::canonicallyEquals("\u212A", "K"));
    EXPECT_TRUE(foundation::canonicallyEquals("K", "\u212A"));
    EXPECT_TRUE(foundation::canonicallyEquals("why\u037E", "why;"));
    EXPECT_FALSE(foundation::canonicallyEquals("\u212A", "k"));
}

// Read eight bytes at a time: a byte of 0x80 or above is found wherever it stands, in a word or in the
// tail, and at every length.
TEST(StringUnicodeTest, AsciiIsTextWithoutAnyByteAbove0x7F) {
    EXPECT_TRUE(foundation::isAscii(""));
    for (std::size_t length = 1; length <= 25; ++length) {
        std::string text(length, '\x7F');
        EXPECT_TRUE(foundation::isAscii(text)) << length;
        for (std::size_t at = 0; at < length; ++at) {
            for (const char high : {'\x80', '\xC3', '\xFF'}) {
                std::string marked = text;
                marked[at] = high;
                EXPECT_FALSE(foundation::isAscii(marked)) << "length " << length << ", at " << at;
            }
        }
    }
    // Only the view is read, not the bytes beyond it.
    const std::string wider = "abcdefgh\xC3\xA9";
    EXPECT_TRUE(foundation::isAscii(std::string_view(wider).substr(0, 8)));
    EXPECT_FALSE(foundation::isAscii(std::string_view(wider).substr(1)));
}

}  // namespace
