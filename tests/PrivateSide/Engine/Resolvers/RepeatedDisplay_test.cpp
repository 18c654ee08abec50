/*
 * Checks RepeatedDisplayPreventionResolver, which reads the impression stamp named by a
 * "millisecondsSince:lastInterceptImpression:<id>" property from internal storage and passes a GT
 * condition only when the milliseconds elapsed since that stamp exceed the operand. The fixture
 * fixes the current instant in clock, hands each resolver a FakeClock set to it, and writes stamps
 * relative to it, so elapsed times are exact. A mismatch reports the elapsed time as the stored
 * text, e.g. "10000.0" for a stamp ten seconds old.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Engine/Resolvers/RepeatedDisplayPreventionResolver.hpp"
#include "support/FakeClock.hpp"
#include "support/ResolversTestSupport.hpp"

using namespace tvm;
using namespace resolvertest;

namespace {

constexpr double kDayMs = 86'400'000.0;
// The property whose stamp is written by stamp("I9", ...).
const std::string kProperty = "millisecondsSince:lastInterceptImpression:I9";

class RepeatedDisplayTest : public DeviceZoneTest {
protected:
    // A new resolver and FakeClock per call keep every call's current instant equal to clock and
    // leave no state behind between rows.
    ResolverResult resolve(const std::string& property, Operator op, const Operand& threshold) {
        const Date now = clock;
        RepeatedDisplayPreventionResolver resolver({property, op, threshold}, storages.internal,
                                                   std::make_shared<tvmtest::FakeClock>(now), storages.log);
        return resolveNow(resolver);
    }
    // Writes the key the resolver reads, which is the property without its "millisecondsSince:"
    // prefix.
    void stamp(const std::string& interceptId, Date date) {
        ASSERT_TRUE(storages.internal->setDate(date, "lastInterceptImpression:" + interceptId));
    }

    Date clock = at("2024-06-01T12:00:00Z");
    Storages storages;
};

TEST_P(RepeatedDisplayTest, PassesOnlyWhenMoreThanTheThresholdHasGoneBy) {
    struct Case {
        const char* what;
        std::optional<double> stampAgeMs;  // none: never shown
        Operand threshold;
        ResolverResult expected;
    };
    // The comparison is strict: an elapsed time equal to the threshold mismatches, and one
    // millisecond more passes. Each age is turned into seconds for addingTimeInterval; for
    // example, kDayMs + 1 puts the stamp 86400.001 s before now, giving 86400001 ms. A future
    // stamp gives a negative elapsed time, which fails even an equal negative threshold. A missing
    // stamp passes.
    const std::vector<Case> cases{
        {"exactly one day", kDayMs, Operand::integer(86'400'000),
         mismatched(kProperty, "86400000.0", "86400000.0", false)},
        {"one day and a millisecond", kDayMs + 1, Operand::integer(86'400'000), passed()},
        {"one day, fractional threshold", kDayMs, Operand::doubleValue(kDayMs - 0.5), passed()},
        {"never shown", std::nullopt, Operand::integer(86'400'000), passed()},
        {"shown one second in the future", -1000.0, Operand::integer(0),
         mismatched(kProperty, "0.0", "-1000.0", false)},
        {"future stamp, negative threshold", -1000.0, Operand::integer(-1000),
         mismatched(kProperty, "-1000.0", "-1000.0", false)},
        {"shown now", 0.0, Operand::integer(0), mismatched(kProperty, "0.0", "0.0", false)},
        {"shown a millisecond ago", 1.0, Operand::integer(0), passed()},
        {"shown before 1970", 1.0e12, Operand::doubleValue(kDayMs), passed()},
    };
    for (const auto& c : cases) {
        // Each row overwrites or removes the single I9 stamp, so no row sees the stamp of the row
        // before it.
        if (c.stampAgeMs)
            stamp("I9", clock.addingTimeInterval(-*c.stampAgeMs / 1000.0));
        else
            ASSERT_TRUE(storages.internal->remove("lastInterceptImpression:I9"));
        EXPECT_EQ(resolve(kProperty, Operator::GT, c.threshold), c.expected) << c.what;
    }
    // None of these reads is a storage error, so nothing is logged.
    EXPECT_EQ(storages.storageLines(), 0u);
}

TEST_P(RepeatedDisplayTest, DamagedStampsNeverStopTheProcess) {
    struct Case {
        double stampSeconds;
        const char* elapsedText;
    };
    // Out-of-range stamps still produce an answer: a stamp at 1.0e300 s lies far in the future, so
    // about -1e303 ms have elapsed, and a NaN stamp gives NaN, which is not greater than 0.
    const std::vector<Case> cases{{std::numeric_limits<double>::quiet_NaN(), "nan"},
                                  {std::numeric_limits<double>::infinity(), "-inf"},
                                  {1.0e300, "-1e+303"}};
    for (const auto& c : cases) {
        stamp("I9", Date(c.stampSeconds));
        EXPECT_EQ(resolve(kProperty, Operator::GT, Operand::integer(0)),
                  mismatched(kProperty, "0.0", c.elapsedText, false))
            << c.elapsedText;
    }
    // A stamp at minus infinity makes the elapsed time plus infinity, which exceeds even 1.0e300.
    stamp("I9", Date(-std::numeric_limits<double>::infinity()));
    EXPECT_EQ(resolve(kProperty, Operator::GT, Operand::doubleValue(1.0e300)), passed());
}

TEST_P(RepeatedDisplayTest, ReadsTheStampOfTheInterceptNamedInTheProperty) {
    stamp("I9", clock.addingTimeInterval(-10));  // shown ten seconds ago
    stamp("other", clock.addingTimeInterval(-3600));
    // The other intercept's stamp is an hour old, so its property passes while I9's ten-second-old
    // stamp fails; each id reads only its own key.
    EXPECT_EQ(
        resolve("millisecondsSince:lastInterceptImpression:other", Operator::GT, Operand::integer(60'000)),
        passed());
    EXPECT_EQ(resolve(kProperty, Operator::GT, Operand::integer(60'000)),
              mismatched(kProperty, "60000.0", "10000.0", false));
    // The id is taken as it is, colons and letter case included.
    stamp("a:B", clock.addingTimeInterval(-10));
    EXPECT_EQ(
        resolve("millisecondsSince:lastInterceptImpression:a:B", Operator::GT, Operand::integer(60'000)),
        mismatched("millisecondsSince:lastInterceptImpression:a:B", "60000.0", "10000.0", false));
    // Lowercase b names a key that was never stamped, so the condition passes as never shown.
    EXPECT_EQ(
        resolve("millisecondsSince:lastInterceptImpression:a:b", Operator::GT, Operand::integer(60'000)),
        passed());
}

TEST_P(RepeatedDisplayTest, AnUnreadableStampIsLoggedAndCountsAsNone) {
    // A number stored under the stamp key is logged once as a type mismatch, and the resolver then
    // proceeds as if there were no stamp, so it passes.
    ASSERT_TRUE(storages.internal->setNumber(1.0, "lastInterceptImpression:I9"));
    EXPECT_EQ(resolve(kProperty, Operator::GT, Operand::integer(86'400'000)), passed());
    EXPECT_EQ(storages.storageGetErrors(PersistedStorageError::typeMismatch("DATE", "NUMBER"),
                                        "lastInterceptImpression:I9"),
              1u);
    EXPECT_EQ(storages.storageLines(), 1u);
}

TEST_P(RepeatedDisplayTest, RefusedConditionsAnswerInvalid) {
    // A fresh stamp exists, so every refusal below comes from the condition itself and not from
    // missing data.
    stamp("I9", clock);
    struct Case {
        std::string property;
        Operator op;
        Operand threshold;
        ResolverError error;
    };
    // The prefix must match exactly, letter case included, and be followed by a non-empty id; only
    // GT with a number operand is accepted.
    const std::vector<Case> cases{
        {"millisecondsSince:lastInterceptImpression:", Operator::GT, Operand::integer(1),
         ResolverError::incorrectPropertyKey("millisecondsSince:lastInterceptImpression:")},
        {"millisecondssince:lastinterceptimpression:I9", Operator::GT, Operand::integer(1),
         ResolverError::incorrectPropertyKey("millisecondssince:lastinterceptimpression:I9")},
        {"I9", Operator::GT, Operand::integer(1), ResolverError::incorrectPropertyKey("I9")},
        {"", Operator::GT, Operand::integer(1), ResolverError::incorrectPropertyKey("")},
        // The operator is looked at before the property, the operand in between.
        {"nonsense", Operator::GTE, Operand::integer(1), ResolverError::unsupportedOperator(Operator::GTE)},
        {"nonsense", Operator::EQ, Operand::string("1"), ResolverError::unsupportedOperator(Operator::EQ)},
        {"nonsense", Operator::GT, Operand::string("1"),
         ResolverError::unsupportedOperandType(Operand::string("1"))},
        {kProperty, Operator::GT, Operand::boolean(true),
         ResolverError::unsupportedOperandType(Operand::boolean(true))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolve(c.property, c.op, c.threshold), invalid(c.error))
            << c.property << " " << toRaw(c.op);
    // Refusals write nothing to the log.
    EXPECT_EQ(storages.storageLines(), 0u);
}

INSTANTIATE_TEST_SUITE_P(DeviceZones, RepeatedDisplayTest, testing::ValuesIn(kDeviceZones), zoneName);

}  // namespace
