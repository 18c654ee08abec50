/*
 * Checks SurveyTakenParser and SurveyTakenResolver. The parser splits a
 * "<survey>:SurveyTaken:<ANY|NONE>" key and checks a condition's operand, operator and key in that
 * order. The resolver reads the "surveyTaken:<survey>" stamp from internal storage and compares
 * its day, read in the operand's zone, with a date operand. ANY passes when the stamp's day stands
 * in the relation and answers not found when there is no stamp. NONE passes when there is no stamp
 * or when the stamp's day does not stand in the relation.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "PrivateSide/Engine/Resolvers/SurveyTakenParser.hpp"
#include "PrivateSide/Engine/Resolvers/SurveyTakenResolver.hpp"
#include "support/ResolversTestSupport.hpp"

using namespace tvm;
using namespace resolvertest;

namespace {

// Accepts only the four ordering operators, so EQ and NE are refused.
SurveyTakenParser factoryParser() {
    return SurveyTakenParser({Operator::GT, Operator::GTE, Operator::LT, Operator::LTE});
}

TEST(SurveyTakenParser, PropertyKeyGrammar) {
    struct Case {
        const char* property;
        std::optional<std::pair<std::string, SurveyTakenQuantifier>> parsed;
        std::string errorText;  // the incorrect-key text when the property is refused
    };
    const std::string prefixed = "Incorrect property key for SurveyTaken: ";
    // Empty segments between colons are dropped, so leading, trailing and doubled colons are
    // accepted. Exactly three segments must remain, and the middle one must be "SurveyTaken" with
    // that letter case. Structural failures report the fixed prefix plus the key, while a
    // quantifier other than ANY or NONE, such as lowercase "any", reports the bare key.
    const std::vector<Case> cases{
        {"S7:SurveyTaken:ANY", std::pair("S7", SurveyTakenQuantifier::any), ""},
        {"S7:SurveyTaken:NONE", std::pair("S7", SurveyTakenQuantifier::none), ""},
        {"S7::SurveyTaken:ANY", std::pair("S7", SurveyTakenQuantifier::any), ""},
        {":S7:SurveyTaken:NONE:", std::pair("S7", SurveyTakenQuantifier::none), ""},
        {"S7:surveytaken:ANY", std::nullopt, prefixed + "S7:surveytaken:ANY"},
        {"A:B:SurveyTaken:ANY", std::nullopt, prefixed + "A:B:SurveyTaken:ANY"},
        {"S7:SurveyTaken", std::nullopt, prefixed + "S7:SurveyTaken"},
        {"SurveyTaken:S7:ANY", std::nullopt, prefixed + "SurveyTaken:S7:ANY"},
        {"", std::nullopt, prefixed},
        {"S7:SurveyTaken:any", std::nullopt, "S7:SurveyTaken:any"},
        {"S7:SurveyTaken:ALL", std::nullopt, "S7:SurveyTaken:ALL"},
    };
    for (const auto& c : cases) {
        const auto parsed = SurveyTakenParser::parsePropertyKey(c.property);
        if (c.parsed) {
            ASSERT_TRUE(parsed) << c.property;
            EXPECT_EQ(*parsed, *c.parsed) << c.property;
        } else {
            ASSERT_FALSE(parsed) << c.property;
            EXPECT_EQ(parsed.error(), ResolverError::incorrectPropertyKey(c.errorText)) << c.property;
        }
    }
}

TEST(SurveyTakenParser, ChecksOperandThenOperatorThenProperty) {
    const auto parser = factoryParser();
    const Operand day = Operand::date({2024, 1, 1, zoneAhead(60)});
    const Operand instant = Operand::dateTime(at("2024-01-01T00:00:00Z"));
    struct Case {
        ConditionDetail condition;
        ResolverError error;
    };
    // The operand is checked first, so an instant is refused even with EQ, and an integer even
    // with GT. The operator comes next, even for a well-formed key, and the key last.
    const std::vector<Case> cases{
        {{"malformed", Operator::EQ, instant}, ResolverError::unsupportedOperandType(instant)},
        {{"malformed", Operator::GT, Operand::integer(3)},
         ResolverError::unsupportedOperandType(Operand::integer(3))},
        {{"malformed", Operator::EQ, day}, ResolverError::unsupportedOperator(Operator::EQ)},
        {{"S7:SurveyTaken:ANY", Operator::NE, day}, ResolverError::unsupportedOperator(Operator::NE)},
        {{"malformed", Operator::GT, day},
         ResolverError::incorrectPropertyKey("Incorrect property key for SurveyTaken: malformed")},
    };
    for (const auto& c : cases) {
        const auto parsed = parser.parse(c.condition);
        ASSERT_FALSE(parsed) << c.error.description(Date());
        EXPECT_EQ(parsed.error(), c.error);
    }

    // A successful parse keeps the operand's zone and maps LTE to DateComparator's own operator
    // type.
    const auto parsed = parser.parse({":S7:SurveyTaken:NONE", Operator::LTE, day});
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->surveyId, "S7");
    EXPECT_EQ(parsed->date, (CalendarDay{2024, 1, 1, zoneAhead(60)}));
    EXPECT_EQ(parsed->quantifier, SurveyTakenQuantifier::none);
    EXPECT_EQ(parsed->op, DateComparator::SupportedOperator::LTE);
}

class SurveyTakenResolverTest : public DeviceZoneTest {
protected:
    // Each call builds a resolver with a fresh parser, sharing the fixture's clock and log.
    ResolverResult resolve(const std::string& property, Operator op, const Operand& operand) {
        SurveyTakenResolver resolver({property, op, operand}, storages.internal, factoryParser(), clock,
                                     storages.log);
        return resolveNow(resolver);
    }
    // Writes the key the resolver reads: "surveyTaken:" followed by the survey id.
    void stamp(const std::string& surveyId, Date date) {
        ASSERT_TRUE(storages.internal->setDate(date, "surveyTaken:" + surveyId));
    }

    Storages storages;
};

TEST_P(SurveyTakenResolverTest, AnyAndNoneWithAndWithoutStamp) {
    const Operand day = Operand::date({2024, 1, 1, zoneAhead(60)});
    const std::string d = "2024-01-01+01:00 (DATE)";
    struct Case {
        const char* what;
        const char* property;
        std::optional<Date> stamp;
        ResolverResult expected;
    };
    // In +01:00 the stamp 2023-12-31T23:10Z is 00:10 on 2024-01-01, so it is GTE that day, while
    // 12:00Z is still 2023-12-31. A NONE condition fails with a "no entry satisfying" text once
    // the stamp meets the relation, and the result keeps the property as written, leading colons
    // included.
    const std::vector<Case> cases{
        {"any, no stamp", "S7:SurveyTaken:ANY", std::nullopt,
         notFound("No survey taken date found for survey: S7")},
        {"any, shown 00:10 on the day in its zone", "S7:SurveyTaken:ANY", at("2023-12-31T23:10:00Z"),
         passed()},
        {"any, shown the day before", "S7:SurveyTaken:ANY", at("2023-12-31T12:00:00Z"),
         mismatchedStored("S7:SurveyTaken:ANY", d, "2023-12-31 12:00:00 +0000")},
        {"any, shown long before 1970", "S7:SurveyTaken:ANY", at("1960-06-15T08:00:00Z"),
         mismatchedStored("S7:SurveyTaken:ANY", d, "1960-06-15 08:00:00 +0000")},
        {"none, no stamp", "S7:SurveyTaken:NONE", std::nullopt, passed()},
        {"none, shown the day before", "S7:SurveyTaken:NONE", at("2023-12-31T12:00:00Z"), passed()},
        {"none, shown a month later", "::S7:SurveyTaken:NONE", at("2024-02-01T00:00:00Z"),
         mismatchedStored("::S7:SurveyTaken:NONE", "no entry satisfying " + d, "2024-02-01 00:00:00 +0000")},
        {"none, shown on the day", "S7:SurveyTaken:NONE", at("2023-12-31T23:10:00Z"),
         mismatchedStored("S7:SurveyTaken:NONE", "no entry satisfying " + d, "2023-12-31 23:10:00 +0000")},
    };
    for (const auto& c : cases) {
        // Each row rewrites or removes the single S7 stamp.
        if (c.stamp)
            stamp("S7", *c.stamp);
        else
            ASSERT_TRUE(storages.internal->remove("surveyTaken:S7"));
        EXPECT_EQ(resolve(c.property, Operator::GTE, day), c.expected) << c.what;
    }
    // None of these reads logs anything.
    EXPECT_EQ(storages.storageLines(), 0u);
}

TEST_P(SurveyTakenResolverTest, TheStampIsReadInTheOperandsZoneForEveryOperator) {
    stamp("S7", at("2024-01-01T23:30:00Z"));  // 2024-01-02 00:30 in +01:00
    struct Case {
        Operator op;
        CalendarDay day;
        bool shown;  // whether the stamp's day stands in that relation to the operand's
    };
    // In +01:00 the stamp's day equals 2024-01-02, so GTE and LTE hold but GT and LT do not. In
    // GMT it falls on 2024-01-01, which is LT 2024-01-02. In -01:00 it is 22:30 on 2024-01-01,
    // which is not GTE 2024-01-02.
    const std::vector<Case> cases{
        {Operator::GTE, {2024, 1, 2, zoneAhead(60)}, true},
        {Operator::GT, {2024, 1, 2, zoneAhead(60)}, false},
        {Operator::LTE, {2024, 1, 2, zoneAhead(60)}, true},
        {Operator::LT, {2024, 1, 2, zoneAhead(60)}, false},
        {Operator::LT, {2024, 1, 2, TimeZone::gmt()}, true},
        {Operator::GT, {2024, 1, 1, zoneAhead(60)}, true},
        {Operator::GTE, {2024, 1, 2, zoneAhead(-60)}, false},
    };
    for (const auto& c : cases) {
        const Operand operand = Operand::date(c.day);
        const std::string d = operand.description(fixedNow());
        EXPECT_EQ(resolve("S7:SurveyTaken:ANY", c.op, operand),
                  c.shown ? passed() : mismatchedStored("S7:SurveyTaken:ANY", d, "2024-01-01 23:30:00 +0000"))
            << d << " " << toRaw(c.op);
        // NONE gives the opposite answer to ANY in every row.
        EXPECT_EQ(resolve("S7:SurveyTaken:NONE", c.op, operand),
                  c.shown ? mismatchedStored("S7:SurveyTaken:NONE", "no entry satisfying " + d,
                                             "2024-01-01 23:30:00 +0000")
                          : passed())
            << d << " " << toRaw(c.op);
    }
}

TEST_P(SurveyTakenResolverTest, AnUnreadableStampIsLoggedAndCountsAsNone) {
    // A text under the stamp key is logged as a type mismatch on every resolve, hence two lines
    // for two resolves, and it counts as no stamp: NONE passes and ANY answers not found.
    ASSERT_TRUE(storages.internal->setString("yesterday", "surveyTaken:S7"));
    const Operand day = Operand::date({2024, 1, 1, TimeZone::gmt()});
    EXPECT_EQ(resolve("S7:SurveyTaken:NONE", Operator::GT, day), passed());
    EXPECT_EQ(resolve("S7:SurveyTaken:ANY", Operator::GT, day),
              notFound("No survey taken date found for survey: S7"));
    EXPECT_EQ(
        storages.storageGetErrors(PersistedStorageError::typeMismatch("DATE", "STRING"), "surveyTaken:S7"),
        2u);
    EXPECT_EQ(storages.storageLines(), 2u);
}

TEST_P(SurveyTakenResolverTest, ADamagedStampSatisfiesNoRelation) {
    const Date damaged(std::numeric_limits<double>::quiet_NaN());
    stamp("S7", damaged);
    // A NaN stamp satisfies none of the four relations, so NONE always passes and ANY always
    // fails, with the date's own description as the stored text.
    for (const auto op : {Operator::GT, Operator::GTE, Operator::LT, Operator::LTE}) {
        const Operand day = Operand::date({2001, 1, 1, TimeZone::gmt()});
        EXPECT_EQ(resolve("S7:SurveyTaken:NONE", op, day), passed()) << toRaw(op);
        EXPECT_EQ(resolve("S7:SurveyTaken:ANY", op, day),
                  mismatchedStored("S7:SurveyTaken:ANY", "2001-01-01Z (DATE)", damaged.description()))
            << toRaw(op);
    }
}

TEST_P(SurveyTakenResolverTest, ReadsOnlyItsSurveysStampAfreshEachTime) {
    const Operand day = Operand::date({2024, 1, 1, TimeZone::gmt()});
    // The S8 stamp does not count for S7, and stamping S7 afterwards flips the same resolver to
    // pass, so storage is read on every resolve.
    stamp("S8", at("2024-03-01T00:00:00Z"));
    SurveyTakenResolver resolver({"S7:SurveyTaken:ANY", Operator::GT, day}, storages.internal,
                                 factoryParser(), clock, storages.log);
    EXPECT_EQ(resolveNow(resolver), notFound("No survey taken date found for survey: S7"));
    stamp("S7", at("2024-03-01T00:00:00Z"));
    EXPECT_EQ(resolveNow(resolver), passed());
}

TEST_P(SurveyTakenResolverTest, RefusedConditionsAnswerInvalid) {
    const Operand instant = Operand::dateTime(at("2024-01-01T00:00:00Z"));
    const Operand day = Operand::date({2024, 1, 1, TimeZone::gmt()});
    // A valid stamp exists, so each invalid answer comes from the condition. The parser's two
    // key-error texts carry through unchanged: the prefixed text for a wrongly cased middle
    // segment, and the bare key for a bad quantifier.
    stamp("S7", at("2024-03-01T00:00:00Z"));
    EXPECT_EQ(resolve("S7:SurveyTaken:ANY", Operator::GT, instant),
              invalid(ResolverError::unsupportedOperandType(instant)));
    EXPECT_EQ(resolve("S7:SurveyTaken:ANY", Operator::EQ, day),
              invalid(ResolverError::unsupportedOperator(Operator::EQ)));
    EXPECT_EQ(resolve("S7:surveytaken:ANY", Operator::GT, day),
              invalid(ResolverError::incorrectPropertyKey(
                  "Incorrect property key for SurveyTaken: S7:surveytaken:ANY")));
    EXPECT_EQ(resolve("S7:SurveyTaken:any", Operator::GT, day),
              invalid(ResolverError::incorrectPropertyKey("S7:SurveyTaken:any")));
}

// Only the resolver tests run once per zone in kDeviceZones; the parser tests are plain TESTs and
// run once.
INSTANTIATE_TEST_SUITE_P(DeviceZones, SurveyTakenResolverTest, testing::ValuesIn(kDeviceZones), zoneName);

}  // namespace
