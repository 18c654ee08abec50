/*
 * Opens a form's survey session at most once and submits pages of answers to it through the
 * survey-taking API client. Its values live in a shared State, and the tasks hold State rather
 * than the manager, so work in flight keeps running after the manager has gone. startSessionWith
 * spawns the opening on the global executor the first time, and later callers await that same
 * task. submitWith awaits the opening if one exists, and it skips the page when no opening was
 * started or the opening failed. Every outcome is logged together with the element ids involved.
 */
#include "PrivateSide/Form/Response/NAFSurveyResponseManager.hpp"

#include <utility>

#include "platform/concurrency/CriticalSection.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"

namespace tvm {

namespace {

using SessionTask = concurrency::TaskHandle<std::optional<std::string>>;

std::string joinedElementIds(const std::vector<SurveyAnswer>& answers) {
    std::string ids;
    for (const auto& answer : answers) {
        if (!ids.empty()) ids += ",";
        ids += answer.elementId;
    }
    return ids;
}

// The one opening of a form's session. Holds copies of the manager's values, so it runs off the
// manager and outlives it when it must. Yields the session id, or nothing when opening failed.
concurrency::Task<std::optional<std::string>> openSessionOnce(
    std::shared_ptr<SurveyTakingApiClientProtocol> apiClient, AnyJSONValue surveyConnection,
    std::string languageCode, std::optional<EmbeddedDataValues> embeddedData,
    std::shared_ptr<TovenmarkLogProtocol> logger) {
    // The task owns its copies, so connection, language and embedded data are moved into the call.
    auto opened = co_await apiClient->openSession(std::move(surveyConnection), std::move(languageCode),
                                                  std::move(embeddedData));
    // A failure is logged and becomes an empty result, which every later submission sees. It is
    // never retried.
    if (!opened) {
        logger->logError(LogTag::voc, "Failed to open NAF survey session.",
                         {{"error", opened.error().description()}});
        co_return std::nullopt;
    }
    logger->logInfo(LogTag::voc, "NAF survey session opened.", {{"sessionId", *opened}});
    co_return std::move(*opened);
}

}  // namespace

// Shared by pointer with every task, so destroying the manager does not end work in flight.
struct NAFSurveyResponseManager::State {
    std::shared_ptr<SurveyTakingApiClientProtocol> apiClient;
    AnyJSONValue surveyConnection;
    std::optional<EmbeddedDataValues> embeddedData;
    std::shared_ptr<TovenmarkLogProtocol> logger;
    // Absent until the first opening; then the opening, whose result is final.
    concurrency::CriticalSection<std::optional<SessionTask>> openSessionTask;

    State(std::shared_ptr<SurveyTakingApiClientProtocol> client, AnyJSONValue connection,
          std::optional<EmbeddedDataValues> data, std::shared_ptr<TovenmarkLogProtocol> log)
        : apiClient(std::move(client)),
          surveyConnection(std::move(connection)),
          embeddedData(std::move(data)),
          logger(std::move(log)) {}
};

NAFSurveyResponseManager::NAFSurveyResponseManager(std::shared_ptr<SurveyTakingApiClientProtocol> apiClient,
                                                   AnyJSONValue surveyConnection,
                                                   std::optional<EmbeddedDataValues> embeddedData,
                                                   std::shared_ptr<TovenmarkLogProtocol> logger)
    : state_(std::make_shared<State>(std::move(apiClient), std::move(surveyConnection),
                                     std::move(embeddedData), std::move(logger))) {}

// Hands the coroutine a pointer to State instead of `this`, so it can outlive the manager.
concurrency::Task<void> NAFSurveyResponseManager::startSession(std::string languageCode) {
    return startSessionWith(state_, std::move(languageCode));
}

concurrency::Task<void> NAFSurveyResponseManager::submit(std::vector<SurveyAnswer> answers) {
    return submitWith(state_, std::move(answers));
}

concurrency::Task<void> NAFSurveyResponseManager::startSessionWith(std::shared_ptr<State> state,
                                                                   std::string languageCode) {
    // The check and the spawn happen under one lock, so concurrent callers cannot both spawn an
    // opening. The first call's language wins, and the languages of later calls are ignored.
    const SessionTask opening = state->openSessionTask.withLock([&](std::optional<SessionTask>& task) {
        if (!task) {
            // A task of its own, so that a later caller finds it and only waits: the session is opened at
            // most once, and a failed opening is never repeated.
            task = concurrency::spawn(
                concurrency::GlobalExecutor::executor(),
                openSessionOnce(state->apiClient, state->surveyConnection, std::move(languageCode),
                                state->embeddedData, state->logger));
        }
        // Hands out a copy of the handle, so the await below happens outside the lock.
        return *task;
    });
    // Waits for the opening whether it succeeded or failed. The outcome is read only by
    // submitWith.
    co_await opening.join();
}

concurrency::Task<void> NAFSurveyResponseManager::submitWith(std::shared_ptr<State> state,
                                                             std::vector<SurveyAnswer> answers) {
    // Reads the handle once, under the lock. If no opening has been started, there is no session
    // id and the page is skipped.
    const std::optional<SessionTask> opening = state->openSessionTask.get();
    std::optional<std::string> sessionId;
    if (opening) {
        auto result = co_await opening->value();
        // Both layers must hold a value, the task's result and the session id inside it. Otherwise
        // the page is skipped below.
        if (result && *result) sessionId = std::move(**result);
    }
    const std::string elementIds = joinedElementIds(answers);
    if (!sessionId) {
        state->logger->logError(LogTag::voc, "Skipping NAF answers; survey session is unavailable.",
                                {{"elementIds", elementIds}});
        co_return;
    }
    // Copied, because State is shared and serves later submissions too.
    AnyJSONValue surveyConnection = state->surveyConnection;
    auto submitted = co_await state->apiClient->submitResponses(
        std::move(*sessionId), std::move(surveyConnection), std::move(answers));
    // Success and failure both end the task normally, so the coordinator's chain moves on to its
    // next operation.
    if (submitted) {
        state->logger->logInfo(LogTag::voc, "NAF answers submitted.", {{"elementIds", elementIds}});
    } else {
        state->logger->logError(LogTag::voc, "Failed to submit NAF answers.",
                                {{"elementIds", elementIds}, {"error", submitted.error().description()}});
    }
}

}  // namespace tvm
