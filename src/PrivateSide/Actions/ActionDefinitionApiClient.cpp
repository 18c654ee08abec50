/*
 * Fetches the three kinds of action definition from the feedback service and maps each reply into
 * the form the displays use. Each fetch builds a GET request under the project's path from the
 * kind's segment and the id, caps the reply size, and sends it through the network client held in
 * the copied state; only the NAF fetch adds query items. fetchDefinition picks the fetch by action
 * type and then maps the reply, passing network failures on as ApiError and unusable definitions
 * as MappingError.
 */
#include "PrivateSide/Actions/ActionDefinitionApiClient.hpp"

#include <utility>

#include "PrivateSide/Common/Network/PathSegment.hpp"
#include "PrivateSide/Legacy/LegacyNAFMapping.hpp"

namespace tvm {

namespace {

constexpr std::string_view kLegacyNAFSegment = "nativeappfeedback";
constexpr std::string_view kNAFSegment = "nativeappfeedback2";
constexpr std::string_view kBTSSegment = "bigtovenmarksurvey";

// The request for `segment` (the kind's path segment) and `id`, with the base query items and
// `extraItems` after them; an id or address that cannot form a URL fails with `invalidURL`.
concurrency::Task<std::expected<foundation::URLRequest, ApiError>> makeDefinitionRequest(
    const ProjectClientState& state, std::string_view segment, const std::string& id,
    std::vector<foundation::URLQueryItem> extraItems) {
    // With project "p1", segment "bigtovenmarksurvey" and id "a7", the path is
    // "/mobile-sdk/v1/projects/p1/bigtovenmarksurvey/a7".
    const std::string path =
        "/mobile-sdk/v1/projects/" + state.projectId + "/" + std::string(segment) + "/" + id;
    // The ids come from service replies and go into the path as they are: one that could reach another
    // path, a query or a fragment is refused before anything is sent.
    const bool safe = isSafePathSegment(state.projectId) && isSafePathSegment(id);
    const RequestFactory& factory = state.base.networkClient->requestFactory();
    const auto& baseUrl = state.base.settings.vocApiBaseUrl;
    // With no base address, an empty one or an unsafe segment, no query items or headers are
    // built, and the request goes straight to makeServiceRequest with empty items.
    if (!baseUrl || baseUrl->empty() || !safe)
        co_return makeServiceRequest(factory, baseUrl, path, "GET", {}, {}, false);

    const ProjectIdentity project = state.identity();
    auto items = co_await makeBaseQueryItems(state.base, &project, MissingVersion::bareItem);
    for (auto& item : extraItems) items.push_back(std::move(item));
    co_return makeServiceRequest(factory, baseUrl, path, "GET", items, serviceBaseHeaders());
}

// Not a member: the task holds a copy of the client's state, never the client.
template <typename Reply>
concurrency::Task<std::expected<Reply, ApiError>> fetchReply(
    ProjectClientState state, std::string_view segment, std::string id,
    std::vector<foundation::URLQueryItem> extraItems) {
    auto request = co_await makeDefinitionRequest(state, segment, id, std::move(extraItems));
    if (!request) co_return std::unexpected(request.error());
    request->setMaximumResponseBytes(ActionDefinitionApiClient::maximumReplyBytes);
    // Any failure reported by send is passed on unchanged; on success only the reply's data is
    // returned.
    auto reply = co_await state.base.networkClient->template send<Reply>(std::move(*request));
    if (!reply) co_return std::unexpected(reply.error());
    co_return std::move(reply->data);
}

}  // namespace

ActionDefinitionApiClient::ActionDefinitionApiClient(std::string brandId, std::string projectId,
                                                     ServiceClientBase base)
    : ProjectClient(std::move(brandId), std::move(projectId), std::move(base)) {}

concurrency::Task<std::expected<ApiLegacyNAFDefinitionResponse, ApiError>>
ActionDefinitionApiClient::fetchLegacyNAFDefinition(std::string id) {
    return fetchReply<ApiLegacyNAFDefinitionResponse>(state_, kLegacyNAFSegment, std::move(id), {});
}

concurrency::Task<std::expected<ApiNAFDefinitionResponse, ApiError>>
ActionDefinitionApiClient::fetchNAFDefinition(std::string id) {
    // Only the NAF fetch adds query items: these three pairs, each set to "element", placed after
    // the base items.
    std::vector<foundation::URLQueryItem> wireContent{
        {"defaultContent[wire]", "element"},
        {"localizedContent[wire]", "element"},
        {"elementOptions[wire]", "element"},
    };
    return fetchReply<ApiNAFDefinitionResponse>(state_, kNAFSegment, std::move(id), std::move(wireContent));
}

concurrency::Task<std::expected<ApiBTSDefinitionResponse, ApiError>>
ActionDefinitionApiClient::fetchBTSDefinition(std::string id) {
    return fetchReply<ApiBTSDefinitionResponse>(state_, kBTSSegment, std::move(id), {});
}

std::string describe(const ActionDefinitionError& error) {
    // An ApiError describes itself by its message; any other alternative is read as the
    // MappingError.
    if (const auto* apiError = std::get_if<ApiError>(&error)) return apiError->errorMessage();
    return std::get<MappingError>(error).description();
}

concurrency::Task<std::expected<ActionDefinitionResult, ActionDefinitionError>> fetchDefinition(
    std::shared_ptr<ActionDefinitionApiClientProtocol> client, std::string actionId, ActionType actionType,
    std::shared_ptr<TovenmarkLogProtocol> logger) {
    using Result = std::expected<ActionDefinitionResult, ActionDefinitionError>;
    switch (actionType) {
        case ActionType::legacyNativeAppFeedback: {
            auto reply = co_await client->fetchLegacyNAFDefinition(std::move(actionId));
            if (!reply) co_return Result(std::unexpect, reply.error());
            // The legacy mapping can fail, and its MappingError becomes the result's error.
            auto mapped = mapLegacyNAFDefinition(reply->nativeAppFeedbackDefinition);
            if (!mapped) co_return Result(std::unexpect, std::move(mapped.error()));
            co_return Result(std::in_place, std::move(*mapped));
        }
        case ActionType::nativeAppFeedback: {
            auto reply = co_await client->fetchNAFDefinition(std::move(actionId));
            if (!reply) co_return Result(std::unexpect, reply.error());
            // Cannot fail: a theme that does not read falls back to the default one, with its line.
            co_return mapNAFDefinition(std::move(reply->nativeAppFeedbackDefinition), *logger);
        }
        case ActionType::bigTovenmarkSurvey: {
            auto reply = co_await client->fetchBTSDefinition(std::move(actionId));
            if (!reply) co_return Result(std::unexpect, reply.error());
            // Only the options are mapped and can fail; the survey id is moved over as received.
            auto options = mapBTSOptions(reply->bigTovenmarkSurveyDefinition.options);
            if (!options) co_return Result(std::unexpect, options.error());
            co_return BTSDefinition{
                .bigTovenmarkSurveyId = std::move(reply->bigTovenmarkSurveyDefinition.bigTovenmarkSurveyId),
                .options = std::move(*options),
            };
        }
    }
    // Reached only for an ActionType value outside the three cases, such as one cast from an
    // integer.
    co_return Result(std::unexpect, ApiError::internalInconsistency());
}

}  // namespace tvm
