/*
 * Decides whether enough time has passed since an intercept was last shown. decide() accepts only
 * GT with a numeric operand and a property made of propertyPrefix followed by a nonempty intercept
 * id. It reads that intercept's impression stamp from internal persisted storage and compares the
 * milliseconds elapsed on the wall clock with the threshold. Missing and unreadable stamps pass.
 */
#include "PrivateSide/Engine/Resolvers/RepeatedDisplayPreventionResolver.hpp"

#include <optional>
#include <utility>

#include "PrivateSide/Common/DateTexts/NumberText.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Storage/InternalStorageKeys.hpp"
#include "PrivateSide/Common/Storage/LogStorageError.hpp"

namespace tvm {

RepeatedDisplayPreventionResolver::RepeatedDisplayPreventionResolver(
    ConditionDetail condition, std::shared_ptr<PersistedStorage> internalPersistedStorage,
    WallClock wallClock, std::shared_ptr<TovenmarkLogProtocol> logger)
    : condition_(std::move(condition)),
      internalPersistedStorage_(std::move(internalPersistedStorage)),
      currentTimeProvider_(std::move(wallClock)),
      logger_(std::move(logger)) {}

concurrency::Task<ResolverResult> RepeatedDisplayPreventionResolver::resolve() {
    co_return decide();
}

ResolverResult RepeatedDisplayPreventionResolver::decide() const {
    if (condition_.op != Operator::GT)
        return ResolverResult::invalid(ResolverError::unsupportedOperator(condition_.op));
    std::optional<double> threshold;
    if (const auto* integer = condition_.operand.asInteger()) threshold = static_cast<double>(*integer);
    // If both accessors answered, the double, read second, would replace the integer.
    if (const auto* real = condition_.operand.asDouble()) threshold = *real;
    if (!threshold) return ResolverResult::invalid(ResolverError::unsupportedOperandType(condition_.operand));

    const std::string& property = condition_.property;
    // The bare prefix with no id after it is refused, just like any text with a different start.
    if (!property.starts_with(propertyPrefix) || property.size() == propertyPrefix.size())
        return ResolverResult::invalid(ResolverError::incorrectPropertyKey(property));
    const std::string key =
        InternalStorageKeys::impression(std::string_view(property).substr(propertyPrefix.size()));

    auto read = internalPersistedStorage_->getDate(key);
    if (!read) {
        // An unreadable stamp is reported once and then counts as none.
        logStorageError(read.error(), key, StorageOperation::get, *logger_);
        return ResolverResult::success({});
    }
    // An intercept never shown is never held back.
    if (!*read) return ResolverResult::success({});

    // Seconds from the stamp to now, scaled to milliseconds. Example: a stamp 90 s ago gives
    // 90000, and a threshold of 60000 passes since 60000 < 90000.
    const double elapsedMilliseconds = currentTimeProvider_().timeIntervalSince(**read) * 1000.0;
    // The comparison is strict, so an elapsed time equal to the threshold fails. A stamp later
    // than now gives a negative elapsed time, which fails for any threshold of zero or more.
    if (*threshold < elapsedMilliseconds) return ResolverResult::success({});
    // No restart: the intercept rests until the next start-up run.
    return ResolverResult::failure(
        ResolverFailure::valueMismatch(property, numberText(*threshold), numberText(elapsedMilliseconds)),
        false);
}

}  // namespace tvm
