/*
 * Tests the two directions of the offset text: timeZoneOffsetText writes "Z" for a zero offset and
 * otherwise a sign with two-digit hours and minutes, and parseTimeZoneOffset reads such a text
 * back into a fixed-offset zone. Each table is checked case by case, and the parse table gives the
 * exact shape rules. A round-trip test ties the writer to the reader across the parser's hour
 * range. A last test feeds very long texts to show that length alone neither breaks nor refuses a
 * parse.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Common/DateTexts/TimeZoneOffset.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/TimeZone.hpp"

using foundation::Date;
using foundation::TimeZone;
using tvm::parseTimeZoneOffset;
using tvm::timeZoneOffsetText;

namespace {

// The two instants fall on opposite sides of the daylight-saving change in the northern zones used
// below, so a zone with daylight saving reports a different offset at each.
const Date kWinterInstant = Date::fromTimeIntervalSince1970(1709647629);  // 2024-03-05T14:07:09Z
const Date kSummerInstant = Date::fromTimeIntervalSince1970(1721035800);  // 2024-07-15T09:30:00Z

// On an unknown identifier this records a non-fatal failure and returns GMT, so the case table can
// still be built and the remaining cases still run.
TimeZone named(const char* identifier) {
    auto zone = TimeZone::fromIdentifier(identifier);
    if (!zone) ADD_FAILURE() << "unknown zone " << identifier;
    return zone.value_or(TimeZone::gmt());
}

// Same fallback as named(): a refused offset is reported and GMT stands in, so later cases still
// run.
TimeZone offset(int seconds) {
    auto zone = TimeZone::fromSecondsFromGMT(seconds);
    if (!zone) ADD_FAILURE() << "no zone for " << seconds;
    return zone.value_or(TimeZone::gmt());
}

}  // namespace

TEST(TimeZoneOffsetText, WritesZOrSignedHoursAndMinutes) {
    struct Case {
        TimeZone zone;
        Date at;
        std::string text;
    };
    // Worked cases: 19800 s is 5 h plus 1800 s, giving "+05:30"; 19830 leaves 30 s over, which are
    // dropped; -30 leaves zero hours and zero minutes but still writes the minus sign.
    const std::vector<Case> cases = {
        {TimeZone::gmt(), kWinterInstant, "Z"},
        {named("UTC"), kSummerInstant, "Z"},
        {offset(0), kWinterInstant, "Z"},
        {offset(19800), kWinterInstant, "+05:30"},
        {offset(-12600), kWinterInstant, "-03:30"},
        {offset(50400), kWinterInstant, "+14:00"},
        {offset(-43200), kWinterInstant, "-12:00"},
        {offset(3600 * 18), kWinterInstant, "+18:00"},
        // Leftover seconds are dropped, also when nothing else is left.
        {offset(19830), kWinterInstant, "+05:30"},
        {offset(-30), kWinterInstant, "-00:00"},
        // Daylight saving: the offset of the given moment.
        {named("Europe/Berlin"), kWinterInstant, "+01:00"},
        {named("Europe/Berlin"), kSummerInstant, "+02:00"},
        {named("America/New_York"), kWinterInstant, "-05:00"},
        {named("America/New_York"), kSummerInstant, "-04:00"},
        {named("Asia/Kolkata"), kSummerInstant, "+05:30"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(timeZoneOffsetText(c.zone, c.at), c.text) << c.zone.identifier();
    }
}

TEST(ParseTimeZoneOffset, AcceptsWhatTheDefinitionsWriteAndRefusesTheRest) {
    struct Case {
        std::string text;
        std::optional<int> seconds;  // none: no zone
    };
    // Worked parses: "+5:7" is 5 × 3600 + 7 × 60 = 18420; in "-+3:+15" the leading minus covers
    // the whole 3 h 15 min, giving -11700. Hours may reach 14 after a plus and 12 after a minus,
    // minutes 0 to 59.
    const std::vector<Case> cases = {
        {"Z", 0},
        {"+05:30", 19800},
        {"-12:00", -43200},
        {"+14:00", 50400},
        {"+14:59", 53940},
        {"-12:59", -46740},
        {"-03:30", -12600},
        {"+00:00", 0},
        {"-00:00", 0},
        {"+5:7", 18420},
        {"+0005:030", 19800},
        // Fields after the minutes are ignored, empty fields dropped, and each field may carry a sign.
        {"+05:30:99", 19800},
        {"+05:30:xx", 19800},
        {"+05::30", 19800},
        {"+:05:30", 19800},
        {"+-0:30", 1800},
        {"-+3:+15", -11700},
        // Hours out of range for the sign.
        {"-13:00", std::nullopt},
        {"+15:00", std::nullopt},
        {"+-1:00", std::nullopt},
        // Minutes missing or out of range.
        {"+05", std::nullopt},
        {"+05:", std::nullopt},
        {"+05:60", std::nullopt},
        {"+05:-1", std::nullopt},
        {"+:30", std::nullopt},
        // Shape.
        {"z", std::nullopt},
        {"Z ", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+:", std::nullopt},
        {"05:30", std::nullopt},
        {"GMT+05:30", std::nullopt},
        {" +05:30", std::nullopt},
        {"+ 5:30", std::nullopt},
        {"+05:30 ", std::nullopt},
        {"+05:3O", std::nullopt},
        {"+0x5:30", std::nullopt},
        {"+5.5:00", std::nullopt},
        {"+99999999999999999999999:00", std::nullopt},
        {"+05:99999999999999999999999", std::nullopt},
        {std::string("+05\0:30", 7), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto zone = parseTimeZoneOffset(c.text);
        // The streamed message is only evaluated when the check fails, which is when zone has a
        // value, so zone->identifier() is not reached on an empty result.
        if (!c.seconds) {
            EXPECT_FALSE(zone.has_value()) << '"' << c.text << "\" gave " << zone->identifier();
            continue;
        }
        // ASSERT ends the test here, because the lines below dereference zone.
        ASSERT_TRUE(zone.has_value()) << '"' << c.text << '"';
        EXPECT_TRUE(zone->isFixedOffset()) << c.text;
        // Checking both instants, together with isFixedOffset, shows the parsed offset does not
        // move with daylight saving.
        EXPECT_EQ(zone->secondsFromGMT(kWinterInstant), *c.seconds) << c.text;
        EXPECT_EQ(zone->secondsFromGMT(kSummerInstant), *c.seconds) << c.text;
    }
}

TEST(ParseTimeZoneOffset, ReadsBackEveryTextItWrites) {
    // Quarter-hour steps from -720 to +840 minutes give 105 zones, all inside the hour range the
    // parser accepts; no step leaves spare seconds, so no "-00:00" text arises.
    for (int minutes = -12 * 60; minutes <= 14 * 60; minutes += 15) {
        const TimeZone zone = offset(minutes * 60);
        const std::string text = timeZoneOffsetText(zone, kWinterInstant);
        const auto parsed = parseTimeZoneOffset(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        // The whole zone is compared, not just its seconds, so the parsed zone must equal the one
        // built from the same offset.
        EXPECT_EQ(*parsed, zone) << text;
    }
}

TEST(ParseTimeZoneOffset, LongTextsAreReadLikeShortOnes) {
    // Leading zeros do not make a number too long; a long tail after the minutes is ignored.
    const auto zeros = parseTimeZoneOffset("+" + std::string(100'000, '0') + "1:00");
    ASSERT_TRUE(zeros.has_value());
    EXPECT_EQ(zeros->secondsFromGMT(kWinterInstant), 3600);
    const auto tail = parseTimeZoneOffset("-01:00" + std::string(100'000, ':') + "junk");
    ASSERT_TRUE(tail.has_value());
    EXPECT_EQ(tail->secondsFromGMT(kWinterInstant), -3600);
    // 100000 nines cannot be read as an hour count, so the whole text is refused.
    EXPECT_FALSE(parseTimeZoneOffset("+" + std::string(100'000, '9') + ":00").has_value());
}
