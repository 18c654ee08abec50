/*
 * Checks that log levels and log tags convert to their raw texts and back, and that parsing
 * accepts only the exact raw text, so case changes, blanks, line breaks or unknown words give no
 * value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrivateSide/Common/Logger/LogTag.hpp"
#include "TovenmarkExperience/LogLevel.hpp"

using tvm::LogTag;

TEST(LogLevel, RawValuesConvertBothWaysAndOnlyExactTextIsAccepted) {
    const std::vector<std::pair<LogLevel, std::string>> table = {{LogLevel::debug, "debug"},
                                                                 {LogLevel::info, "info"},
                                                                 {LogLevel::error, "error"},
                                                                 {LogLevel::none, "none"}};
    for (const auto& [level, raw] : table) {
        EXPECT_EQ(LogLevelRawValue(level), raw);
        EXPECT_EQ(LogLevelFromRawValue(raw), level) << raw;
    }
    // Each text is a valid raw value changed only by case, leading whitespace or a trailing line
    // break, or is empty or unknown, so any lenient match would accept it.
    for (const char* text : {"DEBUG", "Info", "", " none", "error\n", "verbose"}) {
        EXPECT_EQ(LogLevelFromRawValue(text), std::nullopt) << text;
    }
}

TEST(LogTag, ListsThirteenTagsInOrderWithExactRawValues) {
    const std::vector<std::string> expected = {
        "MEMORY_USE", "LIFECYCLE",  "SIGNAL", "DETECTION", "SESSION_REPLAY",  "NETWORK",     "NAVIGATION",
        "STORAGE",    "EVALUATION", "VOC",    "REPORTING", "NODE_PROCESSING", "EVENT_STREAM"};
    std::vector<std::string> raws;
    // The expected list fixes both the count of tags and the order of allLogTags, and each raw
    // value must parse back to its own tag.
    for (LogTag tag : tvm::allLogTags) {
        raws.emplace_back(tvm::toRaw(tag));
        EXPECT_EQ(tvm::logTagFromRaw(tvm::toRaw(tag)), tag);
    }
    EXPECT_EQ(raws, expected);
    EXPECT_EQ(tvm::logTagFromRaw("lifecycle"), std::nullopt);
    EXPECT_EQ(tvm::logTagFromRaw("EVENT_STREAM "), std::nullopt);
}
