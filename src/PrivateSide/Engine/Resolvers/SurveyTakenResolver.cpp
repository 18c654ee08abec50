#include "PrivateSide/Engine/Resolvers/SurveyTakenResolver.hpp"

#include <utility>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/Common/Storage/InternalStorageKeys.hpp"
#include "PrivateSide/Common/Storage/LogStorageError.hpp"

namespace tvm {

SurveyTakenResolver::SurveyTakenResolver(ConditionDetail condition,
                                         std::shared_ptr<PersistedStorage> internalPersistedStorage,
                                         SurveyTakenParser parser, WallClock wallClock,
                                         std::shared_ptr<TovenmarkLogProtocol> logger)
    : condition_(std::move(condition)),
      internalPersistedStorage_(std::move(internalPersistedStorage)),
      conditionParser_(std::move(parser)),
      wallClock_(std::move(wallClock)),
      logger_(std::move(logger)) {
    if (!wallClock_) missingCollaborator("the survey-taken resolver needs a clock");
}

concurrency::Task<ResolverResult> SurveyTakenResolver::resolve() {
    co_return decide();
}

ResolverResult SurveyTakenResolver::decide() const {
    const auto parsed = conditionParser_.parse(condition_);
    if (!parsed) return ResolverResult::invalid(parsed.error());

    const std::string key = InternalStorageKeys::surveyTaken(parsed->surveyId);
    std::optional<foundation::Date> stamp;
    if (auto read = internalPersistedStorage_->getDate(key)) {
        stamp = *read;
    } else {
        // An unreadable stamp is reported once and then counts as no showing at all.
        logStorageError(read.error(), key, StorageOperation::get, *logger_);
    }

    // A negative answer asks for a restart: a showing during this run changes the next cycle's answer,
    // through the stamp it writes; the stamp is compared with a fixed day, so nothing else can.
    const bool wantsShowing = parsed->quantifier == SurveyTakenQuantifier::any;
    if (!stamp) {
        if (!wantsShowing) return ResolverResult::success({});
        return ResolverResult::failure(
            ResolverFailure::notFound("No survey taken date found for survey: " + parsed->surveyId), true,
            RestartCue::storedWrite);
    }
    const bool satisfied = DateComparator::compareCalendarDay(parsed->date, *stamp, parsed->op);
    if (satisfied == wantsShowing) return ResolverResult::success({});
    const std::string operandText = condition_.operand.description(wallClock_());
    return ResolverResult::failure(
        ResolverFailure::valueMismatch(condition_.property,
                                       wantsShowing ? operandText : "no entry satisfying " + operandText,
                                       stamp->description()),
        true, RestartCue::storedWrite);
}

}  // namespace tvm
