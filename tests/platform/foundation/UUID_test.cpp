/*
 * Checks that fresh UUIDs are random version-4 values printed in upper-case canonical form, that
 * parsing accepts only the hyphenated 36-character form, and that a scripted random source shows
 * how drawn 32-bit words map onto the printed text.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/foundation/RandomSource.hpp"
#include "platform/foundation/UUID.hpp"

using foundation::ScriptedRandomSource;
using foundation::UUID;

TEST(UUID, FreshUUIDsAreRandomVersion4InUpperCase) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string text = UUID().uuidString();
        ASSERT_EQ(text.size(), 36u);
        for (std::size_t k = 0; k < text.size(); ++k) {
            // Positions 8, 13, 18 and 23 must hold hyphens, and every other position an upper-case
            // hex digit.
            if (k == 8 || k == 13 || k == 18 || k == 23) {
                ASSERT_EQ(text[k], '-') << text;
            } else {
                ASSERT_TRUE((text[k] >= '0' && text[k] <= '9') || (text[k] >= 'A' && text[k] <= 'F')) << text;
            }
        }
        // Position 14 holds the version digit and position 19 the variant digit, which may only be
        // 8, 9, A or B.
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
        seen.insert(text);
    }
    // The set only grows on new strings, so any repeat among the thousand draws fails here.
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(UUID, ParsesOnlyTheCanonicalForm) {
    const auto parsed = UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // Parsing the upper-case output yields an equal value, so printing and parsing round-trip.
    EXPECT_EQ(UUID::fromString(parsed->uuidString()), parsed);
    EXPECT_EQ(parsed->bytes()[0], 0xE6);
    EXPECT_EQ(parsed->bytes()[15], 0x5F);
    for (const char* bad : {"", "e621e1f8c36c495a93fc0c247a3e6e5f", "{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}",
                            "e621e1f8-c36c-495a-93fc-0c247a3e6e5", "e621e1f8-c36c-495a-93fc-0c247a3e6e5g",
                            "e621e1f8 c36c-495a-93fc-0c247a3e6e5f", "e621e1f-8c36c-495a-93fc-0c247a3e6e5f",
                            " e621e1f8-c36c-495a-93fc-0c247a3e6e5f"}) {
        EXPECT_EQ(UUID::fromString(bad), std::nullopt) << bad;
    }
}

TEST(UUID, DrawsFromAGivenRandomSource) {
    ScriptedRandomSource random({0x01234567, 0x89ABCDEF, 0x0F0F0F0F, 0xFFFFFFFF});
    // Traced: 89ABCDEF prints as 89AB-CDEF with its leading C replaced by the version digit 4, and
    // 0F0F0F0F gives 0F0F-0F0F with the top bits of the first byte set to the variant, so 0x0F
    // becomes 0x8F.
    EXPECT_EQ(UUID::random(random).uuidString(), "01234567-89AB-4DEF-8F0F-0F0FFFFFFFFF");
    EXPECT_EQ(random.integerRequests().size(), 4u);
    EXPECT_EQ(random.integerRequests().front(), (ScriptedRandomSource::IntegerRequest{0, 0xFFFFFFFF}));
}
