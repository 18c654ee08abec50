#include "platform/foundation/Scanner.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(Scanner, HexadecimalNumbersAreReadFromTheFrontAsThePlatformReadsThem) {
    struct Case {
        std::string text;
        std::optional<std::uint64_t> value;
        std::size_t location;  // bytes consumed
    };
    const std::vector<Case> cases{
        {"FF0000", 0xFF0000, 6},
        {"00ff80", 0x00FF80, 6},
        {"12ZZZZ", 0x12, 2},    // stops at the first other character
        {"0x1234", 0x1234, 6},  // the prefix in either case
        {"0X1234", 0x1234, 6},
        {"0xZZ", 0x0, 1},             // a prefix without digits: its zero is the number
        {" \t\n12AB", 0x12AB, 7},     // white space and line breaks skipped first
        {"GG0000", std::nullopt, 0},  // no digit: nothing read, nothing consumed
        {"", std::nullopt, 0},
        {"  ", std::nullopt, 0},
        {"-12", std::nullopt, 0},  // no sign
        {"\xC3\xA9"
         "12",
         std::nullopt, 0},
        {"FFFFFFFFFFFFFFFFF", std::numeric_limits<std::uint64_t>::max(), 17},  // beyond 64 bits: the largest
    };
    for (const auto& c : cases) {
        foundation::Scanner scanner(c.text);
        EXPECT_EQ(scanner.scanHexInt64(), c.value) << c.text;
        EXPECT_EQ(scanner.scanLocation(), c.location) << c.text;
    }
}

TEST(Scanner, AReadContinuesWhereThePreviousOneStopped) {
    foundation::Scanner scanner("1A 2B");
    EXPECT_EQ(scanner.scanHexInt64(), 0x1Au);
    EXPECT_EQ(scanner.scanHexInt64(), 0x2Bu);
    EXPECT_TRUE(scanner.isAtEnd());
    EXPECT_EQ(scanner.scanHexInt64(), std::nullopt);
}

}  // namespace
