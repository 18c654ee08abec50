/*
 * Tests the two shared date formatters. The UTC one writes whole seconds with a trailing Z and
 * reads text with any offset. The local one takes the device zone on first use and writes and
 * reads wall-clock text without an offset. A fixture sets the device zone for each parameter and
 * resets the cached local formatter before and after each test, so every case sees a first use.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PrivateSide/Common/DateTexts/DateFormatters.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/TimeZone.hpp"

using foundation::Date;
using foundation::TimeZone;
using tvm::localDateTimeFormatter;
using tvm::utcDateTimeFormatter;

namespace {

const Date kWinter = Date::fromTimeIntervalSince1970(1709647629);     // 2024-03-05T14:07:09Z
const Date kSummer = Date::fromTimeIntervalSince1970(1721035800);     // 2024-07-15T09:30:00Z
const Date kMillennium = Date::fromTimeIntervalSince1970(946684799);  // 1999-12-31T23:59:59Z

// An unknown identifier fails the test but returns GMT, so the remaining checks still run.
TimeZone named(const std::string& identifier) {
    auto zone = TimeZone::fromIdentifier(identifier);
    if (!zone) ADD_FAILURE() << "unknown zone " << identifier;
    return zone.value_or(TimeZone::gmt());
}

}  // namespace

TEST(UtcDateTimeFormatter, WritesInGmtWithZ) {
    EXPECT_EQ(utcDateTimeFormatter().string(kWinter), "2024-03-05T14:07:09Z");
    EXPECT_EQ(utcDateTimeFormatter().string(kSummer), "2024-07-15T09:30:00Z");
    EXPECT_EQ(utcDateTimeFormatter().string(kMillennium), "1999-12-31T23:59:59Z");
    // Fractions of a second are not written.
    EXPECT_EQ(utcDateTimeFormatter().string(kWinter.addingTimeInterval(0.999)), "2024-03-05T14:07:09Z");
    // Both calls return the same instance.
    EXPECT_EQ(&utcDateTimeFormatter(), &utcDateTimeFormatter());
}

TEST(UtcDateTimeFormatter, ReadsAnyOffsetAndOnlyThePattern) {
    struct Case {
        std::string text;
        std::optional<Date> date;
    };
    // Offsets are subtracted to reach UTC, for example 19:37:09+05:30 minus 5:30 gives 14:07:09Z.
    // Text with no offset, a space instead of T, trailing text, or an impossible month, day or
    // hour reads as nullopt.
    const std::vector<Case> cases = {
        {"2024-03-05T14:07:09Z", kWinter},
        {"2024-03-05T19:37:09+05:30", kWinter},
        {"2024-03-05T10:37:09-03:30", kWinter},
        {"2024-03-05T14:07:09+00:00", kWinter},
        {"2024-03-05T14:07:09", std::nullopt},
        {"2024-03-05 14:07:09Z", std::nullopt},
        {"2024-03-05T14:07:09Zjunk", std::nullopt},
        {"2024-13-05T14:07:09Z", std::nullopt},
        {"2024-02-30T14:07:09Z", std::nullopt},
        {"2024-03-05T24:07:09Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utcDateTimeFormatter().date(c.text), c.date) << c.text;
    }
}

// The local formatter takes the device's zone on first use; each case starts from a fresh one, as a new
// process would, and runs under its own device zone.
class LocalDateTimeFormatter : public testing::TestWithParam<const char*> {
protected:
    // The zone is set before the reset, so the next localDateTimeFormatter call builds its
    // formatter in that zone.
    void SetUp() override {
        TimeZone::setCurrent(named(GetParam()));
        tvm::resetLocalDateTimeFormatterForTesting();
    }
    // Restores the device zone and drops the cached formatter, so later tests start from a first
    // use.
    void TearDown() override {
        TimeZone::resetCurrent();
        tvm::resetLocalDateTimeFormatterForTesting();
    }
};

TEST_P(LocalDateTimeFormatter, WritesAndReadsWallClockOfTheDeviceZone) {
    struct Expected {
        std::string winter;
        std::string summer;
        std::string millennium;
    };
    const std::string zone = GetParam();
    // Berlin is one hour ahead in March and December and two in July, so 14:07:09Z becomes
    // 15:07:09 and 23:59:59Z becomes 00:59:59 the next day. New York is five and then four hours
    // behind. Kolkata is 5:30 ahead all year.
    const Expected expected =
        zone == "Europe/Berlin"
            ? Expected{"2024-03-05T15:07:09", "2024-07-15T11:30:00", "2000-01-01T00:59:59"}
        : zone == "America/New_York"
            ? Expected{"2024-03-05T09:07:09", "2024-07-15T05:30:00", "1999-12-31T18:59:59"}
            : Expected{"2024-03-05T19:37:09", "2024-07-15T15:00:00", "2000-01-01T05:29:59"};

    const auto& formatter = localDateTimeFormatter();
    EXPECT_EQ(formatter.timeZone(), named(zone));
    EXPECT_EQ(formatter.string(kWinter), expected.winter);
    EXPECT_EQ(formatter.string(kSummer), expected.summer);
    EXPECT_EQ(formatter.string(kMillennium), expected.millennium);
    // Reading back gives the same instants, so writing and reading round-trip in the device zone.
    EXPECT_EQ(formatter.date(expected.winter), kWinter);
    EXPECT_EQ(formatter.date(expected.summer), kSummer);
    EXPECT_EQ(formatter.date(expected.millennium), kMillennium);
    // No offset in this pattern: a text carrying one does not fit.
    EXPECT_EQ(formatter.date(expected.winter + "Z"), std::nullopt);
    // A date without a time part does not fit the pattern either.
    EXPECT_EQ(formatter.date("2024-03-05"), std::nullopt);
}

TEST_P(LocalDateTimeFormatter, KeepsTheZoneItWasCreatedIn) {
    const std::string before = localDateTimeFormatter().string(kSummer);
    // The address is kept to show that the cached instance survives the change of zone.
    const auto* first = &localDateTimeFormatter();

    TimeZone::setCurrent(named("Pacific/Auckland"));
    // After setCurrent the same instance is returned, still in the zone it was built in.
    EXPECT_EQ(&localDateTimeFormatter(), first);
    EXPECT_EQ(localDateTimeFormatter().timeZone(), named(GetParam()));
    EXPECT_EQ(localDateTimeFormatter().string(kSummer), before);

    // Only a fresh formatter (a new process) sees the new zone: Auckland is at +12:00 in July.
    tvm::resetLocalDateTimeFormatterForTesting();
    EXPECT_EQ(localDateTimeFormatter().string(kSummer), "2024-07-15T21:30:00");
    // What was handed out before stays usable.
    EXPECT_EQ(first->string(kSummer), before);
}

TEST_P(LocalDateTimeFormatter, AWallClockSkippedByDaylightSavingDoesNotRead) {
    // 2024-03-31 02:30 does not exist in Berlin; in the other zones it is an ordinary time.
    const auto read = localDateTimeFormatter().date("2024-03-31T02:30:00");
    EXPECT_EQ(read.has_value(), std::string(GetParam()) != "Europe/Berlin");
}

TEST_P(LocalDateTimeFormatter, RacingFirstUsesShareOneFormatter) {
    constexpr int kThreads = 8;
    std::vector<const foundation::DateFormatter*> seen(kThreads, nullptr);
    std::vector<std::string> texts(kThreads);
    // Each thread counts itself in and spins until all eight are ready, so their first calls to
    // localDateTimeFormatter overlap as closely as the scheduler allows.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
            }
            // Each thread writes only its own index, so no element is shared between threads.
            seen[i] = &localDateTimeFormatter();
            texts[i] = seen[i]->string(kWinter);
        });
    }
    // Joining before the checks makes every thread's writes to seen and texts visible.
    for (auto& thread : threads) thread.join();
    for (int i = 1; i < kThreads; ++i) {
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_EQ(texts[i], texts[0]);
    }
    // The formatter in use after the race gives the same text as the one every thread got.
    EXPECT_EQ(texts[0], localDateTimeFormatter().string(kWinter));
}

// Each local test runs once per zone; '/' is replaced with '_' because googletest parameter names
// accept only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(DeviceZones, LocalDateTimeFormatter,
                         testing::Values("Europe/Berlin", "America/New_York", "Asia/Kolkata"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '/') c = '_';
                             return name;
                         });
