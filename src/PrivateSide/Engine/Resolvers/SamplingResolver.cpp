#include "PrivateSide/Engine/Resolvers/SamplingResolver.hpp"

#include <optional>
#include <utility>

#include "PrivateSide/Common/DateTexts/NumberText.hpp"
#include "platform/foundation/RandomSource.hpp"

namespace tvm {

SamplingResolver::SamplingResolver(std::string interceptId, ConditionDetail condition,
                                   std::shared_ptr<SessionStorage> sessionStorage,
                                   std::function<double()> randomProvider)
    : interceptId_(std::move(interceptId)),
      condition_(std::move(condition)),
      sessionStorage_(std::move(sessionStorage)),
      randomProvider_(std::move(randomProvider)) {}

concurrency::Task<ResolverResult> SamplingResolver::resolve() {
    co_return decide();
}

ResolverResult SamplingResolver::decide() const {
    if (condition_.op != Operator::LTE)
        return ResolverResult::invalid(ResolverError::unsupportedOperator(condition_.op));
    std::optional<double> threshold;
    if (const auto* integer = condition_.operand.asInteger()) threshold = static_cast<double>(*integer);
    if (const auto* real = condition_.operand.asDouble()) threshold = *real;
    if (!threshold) return ResolverResult::invalid(ResolverError::unsupportedOperandType(condition_.operand));

    // Drawn once per intercept and foreground period; every sampling condition of the intercept meets it.
    const double roll = sessionStorage_->samplingRoll(interceptId_, randomProvider_);
    if (roll <= *threshold) return ResolverResult::success({});
    // No restart: the roll holds for the rest of the foreground period, so a new cycle would fail again.
    return ResolverResult::failure(
        ResolverFailure::valueMismatch(condition_.property, numberText(*threshold), numberText(roll)), false);
}

}  // namespace tvm
