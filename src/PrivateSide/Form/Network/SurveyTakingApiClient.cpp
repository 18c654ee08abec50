#include "PrivateSide/Form/Network/SurveyTakingApiClient.hpp"

#include <utility>

#include "PrivateSide/Common/Network/PathSegment.hpp"

namespace tvm {

namespace {

// The query items of every request: the project's base items (a bare version name when there is none).
concurrency::Task<std::vector<foundation::URLQueryItem>> queryItemsOf(const ProjectClientState& state) {
    const ProjectIdentity project = state.identity();
    auto items = co_await makeBaseQueryItems(state.base, &project, MissingVersion::bareItem);
    co_return items;
}

concurrency::Task<std::vector<foundation::URLQueryItem>> ownedQueryItems(ProjectClientState state) {
    auto items = co_await queryItemsOf(state);
    co_return items;
}

// A POST of `body` to the service's `path`. An address without a core base, or with a path the caller
// found unsafe, is refused with "Invalid URL." before anything is built or sent. Await it at once: it
// reads its arguments where they are.
template <typename Body>
concurrency::Task<std::expected<foundation::URLRequest, ApiError>> makeSurveyRequest(
    const ProjectClientState& state, const std::string& path, bool pathIsSafe, const Body& body) {
    const RequestFactory& factory = state.base.networkClient->requestFactory();
    const auto& coreBase = state.base.settings.coreApiBaseUrl;
    const std::string address =
        coreBase.value_or(std::string()) + std::string(SurveyTakingApiClient::servicePath) + path;
    // Without a core base the address is a bare path, which would only fail in the session.
    if (!coreBase || coreBase->empty() || !pathIsSafe) co_return factory.refuseAddress(address);

    const auto items = co_await queryItemsOf(state);
    auto request = factory.makeRequest(address, "POST", items, serviceBaseHeaders(), body);
    if (request) request->setMaximumResponseBytes(SurveyTakingApiClient::maximumReplyBytes);
    co_return request;
}

// Not members: each task holds a copy of the client's state, never the client.
concurrency::Task<std::expected<std::string, SurveyTakingError>> openSessionWith(
    ProjectClientState state, OpenSurveySessionRequest body) {
    const std::string path = "/v1/sessions";
    auto request = co_await makeSurveyRequest(state, path, true, body);
    if (!request) co_return std::unexpected(SurveyTakingError::requestFailed(request.error()));
    auto reply =
        co_await state.base.networkClient->template send<OpenSurveySessionResponse>(std::move(*request));
    if (!reply) co_return std::unexpected(SurveyTakingError::requestFailed(reply.error()));
    co_return std::move(reply->data.sessionId);
}

concurrency::Task<std::expected<void, SurveyTakingError>> submitResponsesWith(
    ProjectClientState state, std::string sessionId, SubmitSurveyResponsesRequest body) {
    const std::string path = "/v1/sessions/" + sessionId + "/responses";
    // The id comes from the service's reply and goes into the path as it is: one that could reach another
    // path, a query or a fragment (or, empty, collapse the path) is refused before anything is sent.
    const bool safe = !sessionId.empty() && isSafePathSegment(sessionId);
    auto request = co_await makeSurveyRequest(state, path, safe, body);
    if (!request) co_return std::unexpected(SurveyTakingError::requestFailed(request.error()));
    auto reply = co_await state.base.networkClient->send(std::move(*request));
    if (!reply) co_return std::unexpected(SurveyTakingError::requestFailed(reply.error()));
    co_return std::expected<void, SurveyTakingError>();
}

}  // namespace

SurveyTakingApiClient::SurveyTakingApiClient(std::string brandId, std::string projectId,
                                             ServiceClientBase base)
    : ProjectClient(std::move(brandId), std::move(projectId), std::move(base)) {}

concurrency::Task<std::expected<std::string, SurveyTakingError>> SurveyTakingApiClient::openSession(
    AnyJSONValue surveyConnection, std::string language, std::optional<EmbeddedDataValues> embeddedData) {
    return openSessionWith(state_, OpenSurveySessionRequest{.surveyConnection = std::move(surveyConnection),
                                                            .language = std::move(language),
                                                            .embeddedData = std::move(embeddedData)});
}

concurrency::Task<std::expected<void, SurveyTakingError>> SurveyTakingApiClient::submitResponses(
    std::string sessionId, AnyJSONValue surveyConnection, std::vector<SurveyAnswer> answers) {
    return submitResponsesWith(state_, std::move(sessionId),
                               SubmitSurveyResponsesRequest{.surveyConnection = std::move(surveyConnection),
                                                            .answers = std::move(answers)});
}

concurrency::Task<std::vector<foundation::URLQueryItem>> SurveyTakingApiClient::baseQueryItems() const {
    return ownedQueryItems(state_);
}

std::shared_ptr<SurveyTakingApiClientProtocol> makeSurveyTakingClient(std::string brandId,
                                                                      std::string projectId,
                                                                      ServiceClientBase base) {
    return std::make_shared<SurveyTakingApiClient>(std::move(brandId), std::move(projectId), std::move(base));
}

}  // namespace tvm
