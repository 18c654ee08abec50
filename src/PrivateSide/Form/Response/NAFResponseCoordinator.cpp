/*
 * Translates a page's form answers into survey answers and queues the service calls that open the
 * session and submit each page. The calls run on the main executor, chained so that each waits for
 * the one before it. start queues the opening once, and record queues it itself when start was
 * skipped, so the opening always precedes the first submission. responseQueue_ holds the task of
 * the latest operation, and each new operation awaits it.
 */
#include "PrivateSide/Form/Response/NAFResponseCoordinator.hpp"

#include <utility>

namespace tvm {

namespace {

template <typename Answers>
std::string joinedElementIds(const Answers& answers) {
    std::string ids;
    for (const auto& answer : answers) {
        // Comma-separated with no trailing comma: ids a, b and c give "a,b,c".
        if (!ids.empty()) ids += ",";
        ids += answer.elementId;
    }
    return ids;
}

}  // namespace

std::optional<SurveyAnswer> makeSurveyAnswer(const NAFElementAnswer& answer) {
    SurveyAnswer out{.elementId = answer.elementId};
    if (const auto* choices = std::get_if<NAFAnswer::Choices>(&answer.answer.value)) {
        // A choice answer with no ids is dropped rather than sent empty.
        if (choices->ids.empty()) return std::nullopt;
        std::map<std::string, SurveyChoiceSelection> selections;
        // Each id becomes a selected entry carrying the same text. A repeated id overwrites its
        // entry, so ids a, a give one entry.
        for (const auto& id : choices->ids)
            selections.insert_or_assign(id, SurveyChoiceSelection{.selected = true, .text = choices->text});
        out.choices = std::move(selections);
    } else if (const auto* number = std::get_if<NAFAnswer::Number>(&answer.answer.value)) {
        out.value = AnyJSONValue::integer(number->value);
    } else {
        // Whatever is neither choices nor a number is taken as text.
        out.value = AnyJSONValue::string(std::get<NAFAnswer::Text>(answer.answer.value).value);
    }
    return out;
}

NAFResponseCoordinator::NAFResponseCoordinator(std::shared_ptr<NAFSurveyResponseManaging> responseManager,
                                               std::string languageCode,
                                               Required<TovenmarkLogProtocol> logger,
                                               concurrency::Executor mainExecutor)
    : responseManager_(std::move(responseManager)),
      languageCode_(std::move(languageCode)),
      logger_(std::move(logger)),
      mainExecutor_(std::move(mainExecutor)) {}

void NAFResponseCoordinator::start() {
    // hasStarted_ is also set by record, so across both paths the opening is queued at most once.
    if (hasStarted_) return;
    hasStarted_ = true;
    enqueueStartSession();
}

void NAFResponseCoordinator::record(std::vector<NAFElementAnswer> answers) {
    // Logs the ids of every received answer, including those dropped below.
    logger_->logInfo(LogTag::voc, "NAF answers received.", {{"elementIds", joinedElementIds(answers)}});

    std::vector<SurveyAnswer> translated;
    translated.reserve(answers.size());
    for (const auto& answer : answers) {
        if (auto surveyAnswer = makeSurveyAnswer(answer)) {
            translated.push_back(std::move(*surveyAnswer));
        } else {
            logger_->logError(LogTag::voc, "NAF answer could not be mapped for submission.",
                              {{"elementId", answer.elementId}});
        }
    }

    // Queued before the submission below, so the chain opens the session first.
    if (!hasStarted_) {
        logger_->logError(LogTag::voc, "NAF answers recorded before the session was started; opening it now.",
                          {{"elementIds", joinedElementIds(translated)}});
        hasStarted_ = true;
        enqueueStartSession();
    }

    // Also when nothing is left: the page was left, and the service hears of it.
    auto submit = [answers = std::move(translated)](NAFSurveyResponseManaging& manager) {
        return manager.submit(answers);
    };
    enqueue(std::move(submit));
}

void NAFResponseCoordinator::enqueueStartSession() {
    auto startSession = [languageCode = languageCode_](NAFSurveyResponseManaging& manager) {
        return manager.startSession(languageCode);
    };
    enqueue(std::move(startSession));
}

void NAFResponseCoordinator::enqueue(Operation operation) {
    // Each operation waits for the one before it to finish completely, network included; the task holds
    // the manager and its predecessor, so the chain runs to its end after the form has gone.
    auto body = [previous = responseQueue_, manager = responseManager_,
                 operation = std::move(operation)]() -> concurrency::Task<void> {
        // `previous` is copied from the handle when the operation is queued, so a later enqueue
        // cannot change what this task waits for.
        co_await previous.join();
        co_await operation(*manager);
    };
    // The new handle replaces the old one. The old task stays alive inside the new task's capture
    // until it has been joined.
    responseQueue_ = concurrency::spawn(mainExecutor_, std::move(body));
}

}  // namespace tvm
