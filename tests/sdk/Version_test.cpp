/*
 * Checks that the framework's exported version number and version-string symbols carry the
 * expected values.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "TovenmarkExperience/TovenmarkExperience.hpp"

TEST(VersionSymbols, CarryTheFrameworkVersion) {
    EXPECT_EQ(TovenmarkExperienceVersionNumber, 1.0);
    // The string symbol is read as C characters, so STREQ compares it up to its terminating zero.
    const char* text = reinterpret_cast<const char*>(TovenmarkExperienceVersionString);
    EXPECT_STREQ(text, "@(#)PROGRAM:TovenmarkExperience  PROJECT:tvm-sdk-ios-1\n");
}
