/*
 * Checks that PropertyResolver compares a condition's operand with a property read through a
 * PropertyReader, once for each zone in kDeviceZones. The fixture fills custom storage with text,
 * number, truth-value and date entries, puts a platform entry in the session's
 * automatic-properties snapshot, and gives the reader a language callback. Each table row goes to
 * a freshly built resolver, and check compares both the result and the storage error log, then
 * empties the log so rows stay independent. The last tests reuse one resolver to show that the
 * clock and the storage are consulted again on every resolve.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Common/Properties/PropertyReader.hpp"
#include "PrivateSide/Common/Session/SessionStorageImpl.hpp"
#include "PrivateSide/Engine/Resolvers/PropertyResolver.hpp"
#include "support/ResolversTestSupport.hpp"

using namespace tvm;
using namespace resolvertest;

namespace {

class PropertyResolverTest : public DeviceZoneTest {
protected:
    // Stores one entry of each kind the rows read. The NaN-holding "broken" and "damaged" entries
    // let rows show that an unordered number or date fails EQ and orderings but passes NE.
    // ASSERT_TRUE stops the test if any write is refused, since every expectation depends on these
    // values.
    void SetUp() override {
        DeviceZoneTest::SetUp();
        ASSERT_TRUE(storages.custom->setString("Gold", "plan"));
        ASSERT_TRUE(storages.custom->setString("\xC3\xA9t\xC3\xA9", "season"));  // precomposed "été"
        ASSERT_TRUE(storages.custom->setNumber(10.0, "count"));
        ASSERT_TRUE(storages.custom->setNumber(std::numeric_limits<double>::quiet_NaN(), "broken"));
        ASSERT_TRUE(storages.custom->setBool(false, "premium"));
        // The 20:00 UTC instant falls on 2023-12-31 in GMT but on 2024-01-01 in +05:00, and the
        // day and weekday rows rely on that split.
        ASSERT_TRUE(storages.custom->setDate(at("2023-12-31T20:00:00Z"), "signup"));
        // The 59 seconds show that times compare to the minute: 18:00:59 at +03:00 is not LT
        // 18:00:00, but it is LTE.
        ASSERT_TRUE(storages.custom->setDate(at("2024-05-05T15:00:59Z"), "lastVisit"));
        ASSERT_TRUE(storages.custom->setDate(Date(std::numeric_limits<double>::quiet_NaN()), "damaged"));
        // Only platform is in the snapshot, so device_id comes back not found, with no log line.
        session->setAutomaticPropertiesSnapshot({{AutomaticProperties::platform, "iOS"}});
    }

    // Builds a new resolver for every call, so nothing cached by one row can reach the next; the
    // reader, clock and log are shared with the fixture.
    ResolverResult resolve(ConditionDetail condition) {
        PropertyResolver resolver(std::move(condition), reader, clock, storages.log);
        return resolveNow(resolver);
    }

    Storages storages;
    std::shared_ptr<SessionStorageImpl> session = std::make_shared<SessionStorageImpl>();
    // The third argument is the language source and always answers "FR-CA", which the t_language
    // rows match in any letter case.
    std::shared_ptr<const PropertyReading> reader = std::make_shared<PropertyReader>(
        storages.custom, session, [] { return std::string("FR-CA"); }, storages.log);
};

struct Case {
    const char* what;
    ConditionDetail condition;
    ResolverResult expected;
    std::optional<PersistedStorageError> logged;  // the one storage line expected, with "get"
};

// A row fails unless its result matches and the log holds exactly the expected storage line: one
// get error of that kind for the row's property and nothing else, or no storage line when none is
// expected. Clearing the log at the end lets the next row start from an empty log.
void check(const Case& c, const ResolverResult& answered, const Storages& storages) {
    EXPECT_EQ(answered, c.expected) << c.what;
    if (c.logged) {
        EXPECT_EQ(storages.storageGetErrors(*c.logged, c.condition.property), 1u) << c.what;
        EXPECT_EQ(storages.storageLines(), 1u) << c.what;
    } else {
        EXPECT_EQ(storages.storageLines(), 0u) << c.what;
    }
    storages.log->clear();
}

TEST_P(PropertyResolverTest, TextTruthAndNumberOperands) {
    // The first argument is the type the operand asks for, the second the type found in storage.
    const auto typeMismatch = [](const char* expected, const char* stored) {
        return std::optional(PersistedStorageError::typeMismatch(expected, stored));
    };
    // The rows fix this order of outcomes. An unset property is not found, whatever the operator.
    // A stored type that differs from the operand's is also not found, and it logs a type
    // mismatch. Only after that is the operator checked, so GT on text or on a truth value is
    // invalid. Texts compare exactly, including letter case and spaces, yet canonically equivalent
    // Unicode forms match. Integer operands print as doubles, e.g. 10 as "10.0". A stored NaN
    // fails EQ and GTE but passes NE.
    const std::vector<Case> cases{
        {"never set, text GT",
         {"ghost", Operator::GT, Operand::string("x")},
         notFound("No value found for property: ghost"),
         std::nullopt},
        {"never set, truth value GT",
         {"ghost", Operator::GT, Operand::boolean(true)},
         notFound("No value found for property: ghost"),
         std::nullopt},
        {"text stored, number asked",
         {"plan", Operator::EQ, Operand::integer(3)},
         notFound("No value found for property: plan"),
         typeMismatch("NUMBER", "STRING")},
        {"letter case differs, EQ",
         {"plan", Operator::EQ, Operand::string("gold")},
         mismatchedStored("plan", "gold", "Gold"),
         std::nullopt},
        {"letter case differs, NE", {"plan", Operator::NE, Operand::string("gold")}, passed(), std::nullopt},
        {"equal texts, NE",
         {"plan", Operator::NE, Operand::string("Gold")},
         mismatchedStored("plan", "Gold", "Gold"),
         std::nullopt},
        {"no trimming",
         {"plan", Operator::EQ, Operand::string("Gold ")},
         mismatchedStored("plan", "Gold ", "Gold"),
         std::nullopt},
        {"canonically equivalent",
         {"season", Operator::EQ, Operand::string("e\xCC\x81te\xCC\x81")},
         passed(),
         std::nullopt},
        {"text with GT",
         {"plan", Operator::GT, Operand::string("Gold")},
         invalid(ResolverError::unsupportedOperator(Operator::GT)),
         std::nullopt},
        {"integer GTE equal", {"count", Operator::GTE, Operand::integer(10)}, passed(), std::nullopt},
        {"integer GT equal",
         {"count", Operator::GT, Operand::integer(10)},
         mismatchedStored("count", "10.0", "10.0"),
         std::nullopt},
        {"integer EQ other",
         {"count", Operator::EQ, Operand::integer(11)},
         mismatchedStored("count", "11.0", "10.0"),
         std::nullopt},
        {"double LT", {"count", Operator::LT, Operand::doubleValue(10.5)}, passed(), std::nullopt},
        {"double LTE below",
         {"count", Operator::LTE, Operand::doubleValue(9.5)},
         mismatchedStored("count", "9.5", "10.0"),
         std::nullopt},
        {"stored NaN, EQ",
         {"broken", Operator::EQ, Operand::doubleValue(1)},
         mismatchedStored("broken", "1.0", "nan"),
         std::nullopt},
        {"stored NaN, GTE",
         {"broken", Operator::GTE, Operand::integer(1)},
         mismatchedStored("broken", "1.0", "nan"),
         std::nullopt},
        {"stored NaN, NE", {"broken", Operator::NE, Operand::doubleValue(1)}, passed(), std::nullopt},
        {"truth value EQ",
         {"premium", Operator::EQ, Operand::boolean(true)},
         mismatchedStored("premium", "true", "false"),
         std::nullopt},
        {"truth value NE", {"premium", Operator::NE, Operand::boolean(true)}, passed(), std::nullopt},
        {"truth value GT",
         {"premium", Operator::GT, Operand::boolean(true)},
         invalid(ResolverError::unsupportedOperator(Operator::GT)),
         std::nullopt},
        {"language in any case",
         {"t_language", Operator::EQ, Operand::string("FR-CA")},
         passed(),
         std::nullopt},
        {"language mismatch",
         {"T_LANGUAGE", Operator::EQ, Operand::string("EN")},
         mismatchedStored("T_LANGUAGE", "EN", "FR-CA"),
         std::nullopt},
        {"language as truth value",
         {"T_Language", Operator::EQ, Operand::boolean(true)},
         notFound("No value found for property: T_Language"),
         PersistedStorageError::reservedKey("T_Language")},
        {"automatic name in any case",
         {"Platform", Operator::EQ, Operand::string("iOS")},
         passed(),
         std::nullopt},
        {"automatic property not in the snapshot",
         {"device_id", Operator::NE, Operand::string("x")},
         notFound("No value found for property: device_id"),
         std::nullopt},
        {"automatic name as number",
         {"platform", Operator::EQ, Operand::integer(1)},
         notFound("No value found for property: platform"),
         PersistedStorageError::reservedKey("platform")},
        {"empty key, text",
         {"", Operator::EQ, Operand::string("x")},
         notFound("No value found for property: "),
         PersistedStorageError::emptyKey()},
        {"empty key, number",
         {"", Operator::EQ, Operand::integer(1)},
         notFound("No value found for property: "),
         PersistedStorageError::emptyKey()},
    };
    // The language and automatic names are found in any letter case. Asking them for a truth value
    // or a number logs a reserved-key error and answers not found, and an empty key logs an
    // empty-key error.
    for (const auto& c : cases) check(c, resolve(c.condition), storages);
}

TEST_P(PropertyResolverTest, DateOperandsReadTheStoredDateInTheOperandsZone) {
    // zoneAhead takes minutes: 300 gives +05:00 and 180 gives +03:00, as the texts in the rows
    // show.
    const TimeZone plus5 = zoneAhead(300);
    const TimeZone plus3 = zoneAhead(180);
    // The resolver reports the NaN date as whatever this formatter produces, so the expected text
    // is computed rather than written out.
    const std::string damagedText =
        utcDateTimeFormatter().string(Date(std::numeric_limits<double>::quiet_NaN()));
    // Day, time and weekday operands read the stored instant in the operand's zone, and instants
    // compare to the minute: 20:00:30 EQ 20:00:00 passes, but 20:01:00 does not. Weekday 1 is
    // Sunday and 2 is Monday. LTE on a weekday is invalid, unless the property is unset, in which
    // case not found wins.
    const std::vector<Case> cases{
        // 2023-12-31 20:00 UTC is 2024-01-01 01:00, a Monday, in +05:00.
        {"day, next day ahead",
         {"signup", Operator::GTE, Operand::date({2024, 1, 1, plus5})},
         passed(),
         std::nullopt},
        {"day, same day in GMT",
         {"signup", Operator::GTE, Operand::date({2024, 1, 1, TimeZone::gmt()})},
         mismatchedStored("signup", "2024-01-01Z", "2023-12-31T20:00:00Z"),
         std::nullopt},
        {"day, LT ahead",
         {"signup", Operator::LT, Operand::date({2024, 1, 1, plus5})},
         mismatchedStored("signup", "2024-01-01+05:00", "2023-12-31T20:00:00Z"),
         std::nullopt},
        {"time, equal minutes LT",
         {"lastVisit", Operator::LT, Operand::time({18, 0, 0, plus3})},
         mismatchedStored("lastVisit", "18:00:00+03:00", "2024-05-05T15:00:59Z"),
         std::nullopt},
        {"time, equal minutes LTE",
         {"lastVisit", Operator::LTE, Operand::time({18, 0, 0, plus3})},
         passed(),
         std::nullopt},
        {"weekday ahead", {"signup", Operator::EQ, Operand::dayOfWeek({2, plus5})}, passed(), std::nullopt},
        {"weekday, GMT's Sunday",
         {"signup", Operator::NE, Operand::dayOfWeek({1, TimeZone::gmt()})},
         mismatchedStored("signup", "SundayZ", "2023-12-31T20:00:00Z"),
         std::nullopt},
        {"weekday EQ other",
         {"signup", Operator::EQ, Operand::dayOfWeek({1, plus5})},
         mismatchedStored("signup", "Sunday+05:00", "2023-12-31T20:00:00Z"),
         std::nullopt},
        {"weekday LTE",
         {"signup", Operator::LTE, Operand::dayOfWeek({2, plus5})},
         invalid(ResolverError::unsupportedOperator(Operator::LTE)),
         std::nullopt},
        {"weekday LTE never set",
         {"ghost", Operator::LTE, Operand::dayOfWeek({2, plus5})},
         notFound("No value found for property: ghost"),
         std::nullopt},
        {"instant in the same minute",
         {"signup", Operator::EQ, Operand::dateTime(at("2023-12-31T20:00:30Z"))},
         passed(),
         std::nullopt},
        {"instant a minute later",
         {"signup", Operator::EQ, Operand::dateTime(at("2023-12-31T20:01:00Z"))},
         mismatchedStored("signup", "2023-12-31T20:01:00Z", "2023-12-31T20:00:00Z"),
         std::nullopt},
        {"instant LT",
         {"signup", Operator::LT, Operand::dateTime(at("2023-12-31T20:01:00Z"))},
         passed(),
         std::nullopt},
        // A damaged date equals nothing and is ordered against nothing; its text is what the formatter makes
        // of it.
        {"damaged date, weekday NE",
         {"damaged", Operator::NE, Operand::dayOfWeek({2, plus5})},
         passed(),
         std::nullopt},
        {"damaged date, day LTE",
         {"damaged", Operator::LTE, Operand::date({2024, 1, 1, plus5})},
         mismatchedStored("damaged", "2024-01-01+05:00", damagedText),
         std::nullopt},
        {"damaged date, instant NE",
         {"damaged", Operator::NE, Operand::dateTime(at("2001-01-01T00:00:00Z"))},
         passed(),
         std::nullopt},
        {"text stored, date asked",
         {"plan", Operator::EQ, Operand::dateTime(at("2023-12-31T20:01:00Z"))},
         notFound("No value found for property: plan"),
         PersistedStorageError::typeMismatch("DATE", "STRING")},
    };
    for (const auto& c : cases) check(c, resolve(c.condition), storages);
}

TEST_P(PropertyResolverTest, ZoneOffsetsInTheTextsFollowTheHandedClockAcrossDaylightSaving) {
    const auto berlin = TimeZone::fromIdentifier("Europe/Berlin");
    // Stops the test if the zone identifier cannot be resolved, because the next statement
    // dereferences it.
    ASSERT_TRUE(berlin);
    // 2023-12-31 20:00 UTC is still the last day of 2023 in Berlin.
    PropertyResolver resolver({"signup", Operator::GTE, Operand::date({2024, 1, 1, *berlin})}, reader, clock,
                              storages.log);
    const struct {
        Date now;
        const char* expected;
    } cases[] = {
        {at("2024-03-31T00:59:59Z"), "2024-01-01+01:00"},  // the last second of winter time
        {at("2024-03-31T01:00:00Z"), "2024-01-01+02:00"},  // summer time from then on
    };
    for (const auto& c : cases) {
        // Moving the shared clock between two resolves of the same resolver changes only the
        // offset printed for the Berlin operand. At 00:59:59Z the offset is +01:00 and at
        // 01:00:00Z it is +02:00, even though the operand's day is in January, so the offset
        // follows the clock and not that day.
        clock->setDate(c.now);
        EXPECT_EQ(resolveNow(resolver), mismatchedStored("signup", c.expected, "2023-12-31T20:00:00Z"))
            << c.expected;
    }
}

// Changing the stored plan between two resolves of one resolver flips the result, so the value is
// read at resolve time rather than at construction.
TEST_P(PropertyResolverTest, EveryResolveReadsThePropertyAfresh) {
    PropertyResolver resolver({"plan", Operator::EQ, Operand::string("Silver")}, reader, clock, storages.log);
    EXPECT_EQ(resolveNow(resolver), mismatchedStored("plan", "Silver", "Gold"));
    ASSERT_TRUE(storages.custom->setString("Silver", "plan"));
    EXPECT_EQ(resolveNow(resolver), passed());
}

// Each test runs once per zone in kDeviceZones, named by zoneName, and the expectations are the
// same for every zone.
INSTANTIATE_TEST_SUITE_P(DeviceZones, PropertyResolverTest, testing::ValuesIn(kDeviceZones), zoneName);

}  // namespace
