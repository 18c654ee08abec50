/*
 * Tests numberText against a table of doubles. Finite values in the plain range get the shortest
 * digits that read back exactly, with ".0" added to whole numbers. Values outside that range use
 * exponent form with at least two exponent digits. NaN of either sign, the infinities and negative
 * zero each have a fixed text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "PrivateSide/Common/DateTexts/NumberText.hpp"

using tvm::numberText;

TEST(NumberText, ShortestTextWithDecimalPointOrExponent) {
    struct Case {
        double value;
        std::string text;
    };
    const std::vector<Case> cases = {
        {42, "42.0"},
        {3, "3.0"},
        {-7, "-7.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3.0, "0.3333333333333333"},
        {123456.789, "123456.789"},
        {1e15, "1000000000000000.0"},
        {0x1.0p54, "18014398509481984.0"},
        {0.0001, "0.0001"},
        // Exponent notation outside 1e-4 ... 2^54.
        {0x1.0p55, "3.602879701896397e+16"},
        {1e20, "1e+20"},
        {-1.5e300, "-1.5e+300"},
        {0.00001, "1e-05"},
        {1.5e-7, "1.5e-07"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const Case& c : cases) {
        const std::string text = numberText(c.value);
        EXPECT_EQ(text, c.text) << "for " << c.text;
        // Every finite text reads back as the same number.
        if (std::isfinite(c.value)) {
            // strtod must give back the identical double, so the shortest text still loses
            // nothing; NaN and the infinities are skipped because they are not finite.
            EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.value) << text;
        }
    }
}
