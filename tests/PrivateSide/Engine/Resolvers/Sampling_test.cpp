/*
 * Checks SamplingResolver, which passes an LTE condition when the intercept's random roll is at
 * most the operand. ScriptedDraws hands out the listed rolls in order and counts how many were
 * taken. The session keeps one roll per intercept id until clearSamplingRolls, so repeated and
 * concurrent resolves of one intercept reuse a single draw.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PrivateSide/Common/Session/SessionStorageImpl.hpp"
#include "PrivateSide/Engine/Resolvers/SamplingResolver.hpp"
#include "support/ResolversTestSupport.hpp"
#include "support/ScriptedDraws.hpp"

using namespace tvm;
using namespace resolvertest;

namespace {

using ScriptedDraws = tvmtest::ScriptedDraws<double>;

class SamplingResolverTest : public DeviceZoneTest {
protected:
    // The operator defaults to LTE, the only one accepted; the session persists across calls, so
    // rolls carry over between them.
    ResolverResult resolve(const std::string& interceptId, const Operand& threshold, ScriptedDraws& draws,
                           Operator op = Operator::LTE) {
        SamplingResolver resolver(interceptId, {"sampling", op, threshold}, session, draws.provider());
        return resolveNow(resolver);
    }

    std::shared_ptr<SessionStorageImpl> session = std::make_shared<SessionStorageImpl>();
};

TEST_P(SamplingResolverTest, PassesWhenTheRollIsAtMostTheThreshold) {
    struct Case {
        Operand threshold;
        double roll;
        ResolverResult expected;
    };
    // At the boundaries, a roll equal to the threshold passes (25 against 25, 25.5 against 25.5),
    // any roll above it fails even by 1e-9, and a negative threshold fails a roll of 0.
    const std::vector<Case> cases{
        {Operand::integer(100), 99.99999999, passed()},
        {Operand::integer(0), 0.0, passed()},
        {Operand::integer(0), 1e-9, mismatched("sampling", "0.0", "1e-09", false)},
        {Operand::integer(-1), 0.0, mismatched("sampling", "-1.0", "0.0", false)},
        {Operand::doubleValue(-0.5), 0.0, mismatched("sampling", "-0.5", "0.0", false)},
        {Operand::integer(25), 25.0, passed()},
        {Operand::doubleValue(25), 25.5, mismatched("sampling", "25.0", "25.5", false)},
        {Operand::doubleValue(25.5), 25.5, passed()},
    };
    // A new intercept id per row forces a new roll; reusing an id would meet the roll an earlier
    // row left in the shared session.
    int intercept = 0;
    for (const auto& c : cases) {
        ScriptedDraws draws({c.roll});
        EXPECT_EQ(resolve("intercept-" + std::to_string(++intercept), c.threshold, draws), c.expected)
            << c.threshold.description(fixedNow()) << " roll " << c.roll;
    }
}

TEST_P(SamplingResolverTest, OneRollPerInterceptUntilTheRollsAreCleared) {
    ScriptedDraws draws({45.0, 20.0, 70.0});
    // Two conditions of one intercept share the roll of 45.
    EXPECT_EQ(resolve("I1", Operand::integer(30), draws), mismatched("sampling", "30.0", "45.0", false));
    EXPECT_EQ(resolve("I1", Operand::integer(60), draws), passed());
    // Later cycles of the same foreground period meet the same roll.
    EXPECT_EQ(resolve("I1", Operand::integer(30), draws), mismatched("sampling", "30.0", "45.0", false));
    EXPECT_EQ(draws.count(), 1);
    // Another intercept draws its own.
    EXPECT_EQ(resolve("I2", Operand::integer(30), draws), passed());
    EXPECT_EQ(draws.count(), 2);
    // Background and foreground: a new roll decides.
    session->clearSamplingRolls();
    EXPECT_EQ(resolve("I1", Operand::integer(60), draws), mismatched("sampling", "60.0", "70.0", false));
    EXPECT_EQ(resolve("I1", Operand::integer(30), draws), mismatched("sampling", "30.0", "70.0", false));
    EXPECT_EQ(draws.count(), 3);
}

TEST_P(SamplingResolverTest, ConditionsResolvedAtOnceShareOneDraw) {
    ScriptedDraws draws({50.0});
    std::vector<std::unique_ptr<SamplingResolver>> resolvers;
    std::vector<concurrency::TaskHandle<ResolverResult>> handles;
    // Thirty-two resolvers for I1 start together on the global executor. Odd i ask LTE 60 and
    // pass, and even i ask LTE 40 and fail, both against the single roll of 50.
    for (int i = 0; i < 32; ++i) {
        resolvers.push_back(std::make_unique<SamplingResolver>(
            "I1", ConditionDetail{"sampling", Operator::LTE, Operand::integer(i % 2 ? 60 : 40)}, session,
            draws.provider()));
        handles.push_back(
            concurrency::spawn(concurrency::GlobalExecutor::executor(), resolvers.back()->resolve()));
    }
    for (std::size_t i = 0; i < handles.size(); ++i) {
        // A result is read only after its task has finished.
        if (!tvmtest::waitUntil([&] { return handles[i].isFinished(); })) {
            ADD_FAILURE() << "resolve() did not finish";
            std::abort();  // the task still reaches into the resolver
        }
        EXPECT_EQ(handles[i].result(), i % 2 ? passed() : mismatched("sampling", "40.0", "50.0", false)) << i;
    }
    // All thirty-two resolves took one draw between them.
    EXPECT_EQ(draws.count(), 1);
}

TEST_P(SamplingResolverTest, RefusesOtherOperatorsAndOperandsWithoutDrawing) {
    ScriptedDraws draws;  // no draw is expected
    EXPECT_EQ(resolve("I1", Operand::integer(50), draws, Operator::LT),
              invalid(ResolverError::unsupportedOperator(Operator::LT)));
    // The operator is checked first.
    EXPECT_EQ(resolve("I1", Operand::string("50"), draws, Operator::GTE),
              invalid(ResolverError::unsupportedOperator(Operator::GTE)));
    for (const auto& operand :
         {Operand::string("50"), Operand::boolean(true), Operand::dateTime(at("2024-01-01T00:00:00Z"))})
        EXPECT_EQ(resolve("I1", operand, draws), invalid(ResolverError::unsupportedOperandType(operand)));
    // The empty script and a count of 0 show that every refusal is decided before any roll is
    // drawn.
    EXPECT_EQ(draws.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(DeviceZones, SamplingResolverTest, testing::ValuesIn(kDeviceZones), zoneName);

}  // namespace
