/*
 * Fetches intercept definitions from the core service, either one at a time or for a whole
 * configuration. The public methods copy the client's state into static coroutines, so each task
 * owns what it needs and can outlive the client. fetch builds the query items, checks the ids as
 * path segments, caps the reply size, sends and decodes; every failure, an unexpected exception
 * included, is logged once and returned. fetchAll runs fetch in a task group, at most
 * maximumFetchesInFlight at a time, and keeps only the successes.
 */
#include "PrivateSide/Definitions/InterceptApiClient.hpp"

#include <optional>
#include <utility>

#include "PrivateSide/Common/Network/PathSegment.hpp"
#include "platform/concurrency/TaskContext.hpp"
#include "platform/concurrency/TaskGroup.hpp"

namespace tvm {

InterceptApiClient::InterceptApiClient(std::string brandId, std::string projectId, ServiceClientBase base)
    : ProjectClient(std::move(brandId), std::move(projectId), std::move(base)) {}

// Not coroutines themselves: the tasks they answer hold the client's state, not the client.
concurrency::Task<std::expected<ApiInterceptDefinition, ApiError>> InterceptApiClient::getInterceptDefinition(
    std::string projectId, std::string interceptId, std::int64_t interceptRevision) {
    return fetch(state_, std::move(projectId), std::move(interceptId), interceptRevision);
}

concurrency::Task<std::vector<ApiInterceptDefinition>> InterceptApiClient::getInterceptDefinitions(
    ApiSdkConfigResponse configuration) {
    return fetchAll(state_, std::move(configuration));
}

concurrency::Task<std::expected<ApiInterceptDefinition, ApiError>> InterceptApiClient::fetch(
    ProjectClientState state, std::string projectId, std::string interceptId,
    std::int64_t interceptRevision) {
    // Set on every path that reaches the logging below; a success leaves through its co_return
    // before it.
    std::optional<ApiError> failure;
    try {
        const ProjectIdentity project = state.identity();
        // The base items come first, so the request's query order is fixed: these, then
        // schemaVersion, then interceptRevision.
        auto queryItems = co_await makeBaseQueryItems(state.base, &project, MissingVersion::bareItem);
        queryItems.push_back({"schemaVersion", std::string(schemaVersion)});
        queryItems.push_back({"interceptRevision", std::to_string(interceptRevision)});

        const std::string path = "/mobile-sdk/v1/project/" + projectId + "/intercepts/" + interceptId;
        // The ids come from a service reply and stand in the path as they are: one that could point the
        // request at another path, query or resource is refused before anything is built.
        auto request = makeServiceRequest(
            state.base.networkClient->requestFactory(), state.base.settings.coreApiBaseUrl, path, "GET",
            queryItems, serviceBaseHeaders(), isSafePathSegment(projectId) && isSafePathSegment(interceptId));
        if (request) {
            // Set before sending, so an oversized reply fails in the network client instead of
            // being decoded.
            request->setMaximumResponseBytes(maximumReplyBytes);
            auto reply = co_await state.base.networkClient->send<ApiInterceptDefinition>(std::move(*request));
            if (reply) co_return std::move(reply->data);
            failure = reply.error();
        } else {
            failure = request.error();
        }
    } catch (...) {
        concurrency::reportFault("fetching an intercept definition failed unexpectedly");
        failure = ApiError::internalInconsistency();
    }
    state.base.logger->logError(
        LogTag::network, failureMessage,
        {{"projectId", projectId}, {"interceptId", interceptId}, {"error", failure->errorMessage()}}, true);
    co_return std::unexpected(std::move(*failure));
}

concurrency::Task<std::vector<ApiInterceptDefinition>> InterceptApiClient::fetchAll(
    ProjectClientState state, ApiSdkConfigResponse configuration) {
    using Fetched = std::expected<ApiInterceptDefinition, ApiError>;
    std::vector<ApiInterceptDefinition> definitions;
    // An empty list answers at once, without creating a task group.
    if (configuration.interceptsList.empty()) co_return definitions;

    auto body = [state = std::move(state),
                 configuration = std::move(configuration)](concurrency::TaskGroup<Fetched>& group)
        -> concurrency::Task<std::vector<ApiInterceptDefinition>> {
        // A bounded number at a time: each running fetch may hold a whole reply and its decoded tree.
        const auto& list = configuration.interceptsList;
        // Counts the entries handed to the group and is also the next index: with 300 intercepts,
        // the loop below starts 128 and each completion starts one more until all 300 have
        // started.
        std::size_t started = 0;
        // fetch takes its arguments by value, so each child task holds its own copies of the state
        // and ids; callers check started < list.size() first, which keeps the index in range.
        const auto startNext = [&] {
            const auto& entry = list[started++];
            group.addTask(fetch(state, configuration.projectId, entry.interceptId, entry.interceptRevision));
        };
        while (started < list.size() && started < maximumFetchesInFlight) startNext();
        std::vector<ApiInterceptDefinition> fetched;
        for (;;) {
            auto next = co_await group.next();
            if (!next) break;
            // The next fetch starts before the finished one is inspected, so the group stays full
            // while entries remain.
            if (started < list.size()) startNext();
            // A failure has been logged by its fetch.
            if (*next) fetched.push_back(std::move(**next));
        }
        co_return fetched;
    };
    try {
        auto fetched = co_await concurrency::withTaskGroup<Fetched>(std::move(body));
        definitions = std::move(fetched);
    } catch (...) {
        // After an unexpected exception, definitions is still empty, so the call answers no
        // definitions rather than throwing.
        concurrency::reportFault("fetching the intercept definitions failed unexpectedly");
    }
    co_return definitions;
}

}  // namespace tvm
