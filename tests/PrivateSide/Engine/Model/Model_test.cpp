/*
 * Checks the engine's model types on their own: exact parsing of raw enum strings, the node graph
 * and intercepts, calendar values and their zone-dependent descriptions, how operands describe and
 * compare themselves, resolver outcome texts, and very deep condition trees. Every description
 * takes a moment, kSummer or kLateOnMarch4, because the offset it prints is the zone's offset at
 * that moment rather than on the day being described. zoneAhead builds fixed-offset zones in whole
 * hours. Each test builds its own values and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/ActionModel/ActionType.hpp"
#include "PrivateSide/Engine/Model/CalendarValues.hpp"
#include "PrivateSide/Engine/Model/Condition.hpp"
#include "PrivateSide/Engine/Model/EvaluationType.hpp"
#include "PrivateSide/Engine/Model/Intercept.hpp"
#include "PrivateSide/Engine/Model/LogicType.hpp"
#include "PrivateSide/Engine/Model/Operand.hpp"
#include "PrivateSide/Engine/Model/Operator.hpp"
#include "PrivateSide/Engine/Model/Outcomes.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/TimeZone.hpp"

using namespace tvm;
using foundation::Date;
using foundation::TimeZone;

namespace {

TimeZone zoneAhead(int hours) {
    // Offsets are given in hours, so zoneAhead(2) asks for 7200 seconds, which descriptions print
    // as +02:00. The optional is dereferenced without a check, so callers must pass an offset the
    // factory accepts.
    return *TimeZone::fromSecondsFromGMT(hours * 3600);
}

// 2024-03-04 23:30:00 GMT.
constexpr Date kLateOnMarch4 = Date::fromTimeIntervalSince1970(1709595000);
constexpr Date kSummer = Date::fromTimeIntervalSince1970(1719835200);  // 2024-07-01 12:00 GMT

}  // namespace

// Parsing is exact and case-sensitive, and surrounding whitespace is not trimmed.
// DayOfWeek::fromDayName differs on both counts.
TEST(EngineModel, RawValuesMatchExactlyAndListsKeepTheirOrder) {
    EXPECT_EQ(evaluationTypeFromRaw("CUSTOM_PROPERTY"), EvaluationType::customProperty);
    EXPECT_EQ(evaluationTypeFromRaw("TIME_MS_BETWEEN"), EvaluationType::timeMsBetween);
    // Both spellings are accepted: the bare name gives the legacy case and the one with the
    // trailing 2 gives the current case.
    EXPECT_EQ(actionTypeFromRaw("NativeAppFeedback"), ActionType::legacyNativeAppFeedback);
    EXPECT_EQ(actionTypeFromRaw("NativeAppFeedback2"), ActionType::nativeAppFeedback);
    EXPECT_EQ(logicTypeFromRaw("OR"), LogicType::orLogic);
    EXPECT_EQ(operatorFromRaw("GTE"), Operator::GTE);
    for (const char* refused : {"custom_property", " CUSTOM_PROPERTY", ""})
        EXPECT_EQ(evaluationTypeFromRaw(refused), std::nullopt) << refused;
    for (const char* refused : {"nativeappfeedback", "nativeappfeedback2"})
        EXPECT_EQ(actionTypeFromRaw(refused), std::nullopt) << refused;
    for (const char* refused : {"or", "Or", "oR"})
        EXPECT_EQ(logicTypeFromRaw(refused), std::nullopt) << refused;
    EXPECT_EQ(operatorFromRaw("gte"), std::nullopt);

    // The list must hold all eight evaluation types, with customProperty first and buttonTap last.
    ASSERT_EQ(kAllEvaluationTypes.size(), 8u);
    EXPECT_EQ(kAllEvaluationTypes.front(), EvaluationType::customProperty);
    EXPECT_EQ(kAllEvaluationTypes.back(), EvaluationType::buttonTap);
    std::vector<std::string> operators;
    // toRaw is the reverse of operatorFromRaw, so this line also pins the order of kAllOperators:
    // EQ, NE, GT, GTE, LT, LTE.
    for (Operator op : kAllOperators) operators.emplace_back(toRaw(op));
    EXPECT_EQ(operators, (std::vector<std::string>{"EQ", "NE", "GT", "GTE", "LT", "LTE"}));
    // caseName gives the lower-case case name, which is not the raw text the parsers accept.
    EXPECT_EQ(caseName(LogicType::andLogic), "and");
}

// Each node kind carries its own id, and nodeId must read that id back out of the variant for
// every kind held in the map.
TEST(EngineModel, EveryNodeKindAnswersTheIdItIsStoredUnder) {
    const auto leaf = Condition::leaf("condition", {"plan", Operator::EQ, Operand::string("gold")});
    EvaluationLogic logic({
        {"INIT", InitialNode{"INIT", {"e"}}},
        {"e", EvaluationNode{"e", EvaluationType::customProperty, leaf, {"l"}}},
        {"a", ActionNode{"a", ActionType::bigTovenmarkSurvey, "BTS_1"}},
        {"l", LogicalNode{"l", LogicType::andLogic, {"e"}, {"a"}}},
        {"n", NativeAlertNode{"n", std::make_shared<const NativeAlertConfigBuilder>(), {{"yes", {"a"}}}}},
    });
    for (const auto& [key, node] : logic.nodes()) EXPECT_EQ(nodeId(node), key);
    // Looking up an id that is not in the graph gives a null pointer rather than throwing.
    EXPECT_EQ(logic.node("missing"), nullptr);
    // Copies share the graph rather than copying it.
    const EvaluationLogic copy = logic;
    // Equal addresses show that the two copies hold one nodes container.
    EXPECT_EQ(&copy.nodes(), &logic.nodes());

    // The same action listed twice gives two equal entries.
    const ActionNode listed{"", ActionType::nativeAppFeedback, "NAF_1"};
    // Intercept keeps duplicate actions as separate entries rather than merging them.
    Intercept intercept{"p", "SI_1", logic, {listed, listed}, {}};
    EXPECT_EQ(intercept.actions[0], intercept.actions[1]);
}

TEST(EngineModel, CalendarValuesDescribeThemselvesWithTheZonesOffsetAtTheGivenMoment) {
    // The date is read in the given zone: 23:30 GMT on March 4 is 00:30 on March 5 in +01:00.
    EXPECT_EQ(CalendarDay(kLateOnMarch4, zoneAhead(1)), CalendarDay(2024, 3, 5, zoneAhead(1)));
    EXPECT_EQ(CalendarDay(kLateOnMarch4, TimeZone::gmt()), CalendarDay(2024, 3, 4, TimeZone::gmt()));
    EXPECT_EQ(CalendarDay(2024, 3, 5, TimeZone::gmt()).description(kSummer), "2024-03-05Z");
    EXPECT_EQ(CalendarDay(2024, 3, 5, zoneAhead(2)).description(kSummer), "2024-03-05+02:00");
    EXPECT_EQ((ClockTime{9, 5, 0, TimeZone::gmt()}.description(kSummer)), "09:05:00Z");
    // Equality covers the zone as well as the hour, minute and second.
    EXPECT_NE((ClockTime{9, 5, 0, TimeZone::gmt()}), (ClockTime{9, 5, 0, zoneAhead(1)}));

    // A winter day described in summer carries the summer offset, and the winter one described in winter.
    const auto berlin = TimeZone::fromIdentifier("Europe/Berlin");
    ASSERT_TRUE(berlin);
    // The day is in January, but it is described at kSummer, so the zone's summer offset is
    // printed.
    EXPECT_EQ(CalendarDay(2024, 1, 15, *berlin).description(kSummer), "2024-01-15+02:00");
    EXPECT_EQ(CalendarDay(2024, 1, 15, *berlin).description(kLateOnMarch4), "2024-01-15+01:00");
    EXPECT_EQ((ClockTime{9, 5, 0, *berlin}.description(kSummer)), "09:05:00+02:00");
    // Weekday 2 is Monday. At kLateOnMarch4 the zone is on its winter offset.
    EXPECT_EQ((DayOfWeek{2, *berlin}.description(kLateOnMarch4)), "Monday+01:00");
}

TEST(EngineModel, WeekdaysComeOnlyFromTheTables) {
    // Name parsing trims whitespace and ignores case, but it still needs the full English day
    // name.
    const auto monday = DayOfWeek::fromDayName(" MONDAY\n", TimeZone::gmt());
    ASSERT_TRUE(monday);
    EXPECT_EQ(monday->weekday, 2);
    EXPECT_EQ(monday->description(kSummer), "MondayZ");
    for (const char* refused : {"Mon", "2", "", "Mondays"})
        EXPECT_EQ(DayOfWeek::fromDayName(refused, TimeZone::gmt()), std::nullopt) << refused;
    // Weekdays run from 1 (Sunday) to 7 (Saturday). Anything outside that range is refused.
    EXPECT_EQ(DayOfWeek::fromWeekday(0, TimeZone::gmt()), std::nullopt);
    EXPECT_EQ(DayOfWeek::fromWeekday(8, TimeZone::gmt()), std::nullopt);
    EXPECT_EQ(DayOfWeek::fromWeekday(1, TimeZone::gmt())->description(kSummer), "SundayZ");
    EXPECT_EQ(DayOfWeek::fromWeekday(7, TimeZone::gmt())->description(kSummer), "SaturdayZ");
    // Building the value directly skips validation. The description then reports the bad number
    // and prints no offset.
    EXPECT_EQ((DayOfWeek{9, TimeZone::gmt()}.description(kSummer)), "Invalid weekday (9)");
}

// Each description is the value's own text followed by the kind in parentheses. A whole double
// keeps a ".0", and very large doubles switch to exponent form.
TEST(EngineModel, OperandsDescribeThemselvesAndCompareByKindAndValue) {
    const struct {
        Operand operand;
        std::string description;
    } cases[] = {
        {Operand::string("abc"), "abc (STRING)"},
        {Operand::integer(-3), "-3 (INTEGER)"},
        {Operand::doubleValue(5), "5.0 (DOUBLE)"},
        {Operand::doubleValue(1.5e20), "1.5e+20 (DOUBLE)"},
        {Operand::boolean(true), "true (BOOLEAN)"},
        {Operand::dateTime(kLateOnMarch4), "2024-03-04 23:30:00 +0000 (DATETIME)"},
        {Operand::date(CalendarDay(2024, 3, 5, TimeZone::gmt())), "2024-03-05Z (DATE)"},
        {Operand::time(ClockTime{9, 5, 0, TimeZone::gmt()}), "09:05:00Z (TIME)"},
        {Operand::dayOfWeek(*DayOfWeek::fromWeekday(2, TimeZone::gmt())), "MondayZ (DAY_OF_WEEK)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.operand.description(kSummer), c.description);

    // Equality compares the kind first, so an integer never equals a double even when the numbers
    // are the same.
    EXPECT_NE(Operand::integer(5), Operand::doubleValue(5.0));
    // Doubles compare by numeric value, so positive and negative zero are equal.
    EXPECT_EQ(Operand::doubleValue(0.0), Operand::doubleValue(-0.0));
    // Two dates with the same year, month and day still differ when their zones differ.
    EXPECT_NE(Operand::date(CalendarDay(2024, 3, 5, TimeZone::gmt())),
              Operand::date(CalendarDay(2024, 3, 5, zoneAhead(1))));
    EXPECT_EQ(Operand::dateTime(kLateOnMarch4), Operand::dateTime(kLateOnMarch4));
}

TEST(EngineModel, OutcomeTextsAndEquality) {
    EXPECT_EQ(ResolverFailure::valueMismatch("plan", "gold", "silver").description(),
              "Value 'silver' for property plan does not match expected: 'gold'");
    EXPECT_EQ(ResolverFailure::notFound("X").description(), "Value not found: X");
    EXPECT_EQ(ResolverFailure::displayBlocked("X").description(), "Display blocked: X");
    EXPECT_EQ(ResolverError::unsupportedOperator(Operator::GTE).description(kSummer),
              "Unsupported operator: GTE");
    EXPECT_EQ(ResolverError::unsupportedOperandType(Operand::integer(5)).description(kSummer),
              "Unsupported operand type: 5 (INTEGER)");
    EXPECT_EQ(
        ResolverError::unsupportedOperandType(Operand::time({9, 5, 0, zoneAhead(2)})).description(kSummer),
        "Unsupported operand type: 09:05:00+02:00 (TIME)");
    EXPECT_EQ(ResolverError::definitionUnavailable("").description(kSummer), "Definition unavailable: ");
    EXPECT_EQ(ResolverError::incorrectPropertyKey("k").description(kSummer), "Incorrect property key: k");
    EXPECT_EQ((EvaluationError{"unsupported condition type \"x\""}.rendering()),
              R"(invalidNode("unsupported condition type \"x\""))");

    const auto missing = ResolverFailure::notFound("X");
    // The boolean passed with a failure is part of equality.
    EXPECT_NE(ResolverResult::failure(missing, true), ResolverResult::failure(missing, false));
    EXPECT_EQ(ResolverResult::failure(missing, true), ResolverResult::failure(missing, true));
    // The success lists are compared in order.
    EXPECT_NE(ResolverResult::success({"a", "b"}), ResolverResult::success({"b", "a"}));
    // The error's operand takes part in equality, and operands of different kinds never match.
    EXPECT_NE(ResolverResult::invalid(ResolverError::unsupportedOperandType(Operand::integer(5))),
              ResolverResult::invalid(ResolverError::unsupportedOperandType(Operand::doubleValue(5))));
}

// The chain is 100,000 levels deep, so any step that recursed once per level in copying or
// destroying it would overflow the stack.
TEST(EngineModel, ADeepConditionTreeIsCopiedAndDestroyedWithoutRecursion) {
    // Far deeper than any stack could take recursively.
    Condition tree = Condition::leaf("condition", {"k", Operator::EQ, Operand::boolean(true)});
    // Each pass wraps the previous tree as the only child of a new OR compound.
    for (int depth = 0; depth < 100'000; ++depth) tree = Condition::compound(LogicType::orLogic, {tree});
    Condition copy = tree;
    ASSERT_NE(copy.asCompound(), nullptr);
    EXPECT_EQ(copy.asCompound(), tree.asCompound());  // shared, not copied
    EXPECT_EQ(copy.asCompound()->type, LogicType::orLogic);
    // Assigning a new leaf drops this variable's hold on the chain. From here on, copy is the only
    // owner of all 100,000 levels, so it is destroyed in the deep teardown when the test ends.
    tree = Condition::leaf("condition", {"k", Operator::EQ, Operand::boolean(false)});
    ASSERT_NE(tree.asLeaf(), nullptr);
    EXPECT_EQ(copy.asCompound()->children.size(), 1u);
}
