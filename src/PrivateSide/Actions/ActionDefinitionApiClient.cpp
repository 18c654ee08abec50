#include "PrivateSide/Actions/ActionDefinitionApiClient.hpp"

#include <utility>

#include "PrivateSide/Common/Network/PathSegment.hpp"
#include "PrivateSide/Common/Settings/FrameworkSettings.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/uikit/UIDevice.hpp"

namespace tvm {

namespace {

constexpr std::string_view kLegacyNAFSegment = "nativeappfeedback";
constexpr std::string_view kNAFSegment = "nativeappfeedback2";
constexpr std::string_view kBTSSegment = "bigtovenmarksurvey";

}  // namespace

ActionDefinitionApiClient::Settings ActionDefinitionApiClient::frameworkSettings() {
    return Settings{tvm::vocApiBaseUrl(), tvm::frameworkSdkVersion()};
}

ActionDefinitionApiClient::ActionDefinitionApiClient(
    std::string brandId, std::string projectId, const ClientDetailsProviderProtocol& clientDetailsProvider)
    : ActionDefinitionApiClient(std::move(brandId), std::move(projectId), clientDetailsProvider.clientType(),
                                makeDefaultNetworkClient(), frameworkSettings()) {}

ActionDefinitionApiClient::ActionDefinitionApiClient(std::string brandId, std::string projectId,
                                                     ClientType clientType,
                                                     std::shared_ptr<NetworkClientProtocol> networkClient,
                                                     Settings settings)
    : brandId_(std::move(brandId)),
      projectId_(std::move(projectId)),
      clientType_(clientType),
      networkClient_(networkClient ? std::move(networkClient) : makeDefaultNetworkClient()),
      baseHeaders_{{"x-client-id", "tvm-sdk"}},
      settings_(std::move(settings)) {}

concurrency::Task<std::expected<foundation::URLRequest, ApiError>> ActionDefinitionApiClient::makeRequest(
    std::string_view segment, const std::string& id, std::vector<foundation::URLQueryItem> extraItems) const {
    using Result = std::expected<foundation::URLRequest, ApiError>;
    const RequestFactory& factory = networkClient_->requestFactory();
    const std::string path = "/mobile-sdk/v1/projects/" + projectId_ + "/" + std::string(segment) + "/" + id;
    if (!settings_.vocApiBaseUrl || settings_.vocApiBaseUrl->empty())
        co_return Result(factory.refuseAddress(path));
    const std::string address = *settings_.vocApiBaseUrl + path;
    // The ids come from service replies and go into the path as they are: one that could reach another
    // path, a query or a fragment is refused before anything is sent.
    if (!isSafePathSegment(projectId_) || !isSafePathSegment(id))
        co_return Result(factory.refuseAddress(address));

    auto readSystemVersion = [] { return uikit::UIDevice::current().systemVersion(); };
    std::string systemVersion = co_await concurrency::onMain(std::move(readSystemVersion));

    std::optional<std::string> clientVersion = settings_.sdkVersion;
    if (clientVersion && clientVersion->empty()) clientVersion.reset();
    std::vector<foundation::URLQueryItem> items{
        {"T_CLIENT_VERSION", std::move(clientVersion)},
        {"T_DEVICE_OS_VERSION", std::move(systemVersion)},
        {"T_CLIENT_TYPE", std::string(toRaw(clientType_))},
        {"T_PROJECT_ID", projectId_},
        {"T_BRAND_ID", brandId_},
    };
    for (auto& item : extraItems) items.push_back(std::move(item));
    co_return factory.makeRequest(address, "GET", items, baseHeaders_);
}

template <typename Reply>
concurrency::Task<std::expected<Reply, ApiError>> ActionDefinitionApiClient::fetch(
    std::string_view segment, std::string id, std::vector<foundation::URLQueryItem> extraItems) {
    auto request = co_await makeRequest(segment, id, std::move(extraItems));
    if (!request) co_return std::unexpected(request.error());
    auto reply = co_await networkClient_->template send<Reply>(std::move(*request));
    if (!reply) co_return std::unexpected(reply.error());
    co_return std::move(reply->data);
}

concurrency::Task<std::expected<ApiLegacyNAFDefinitionResponse, ApiError>>
ActionDefinitionApiClient::fetchLegacyNAFDefinition(std::string id) {
    auto reply = co_await fetch<ApiLegacyNAFDefinitionResponse>(kLegacyNAFSegment, std::move(id), {});
    co_return reply;
}

concurrency::Task<std::expected<ApiNAFDefinitionResponse, ApiError>>
ActionDefinitionApiClient::fetchNAFDefinition(std::string id) {
    std::vector<foundation::URLQueryItem> wireContent{
        {"defaultContent[wire]", "element"},
        {"localizedContent[wire]", "element"},
        {"elementOptions[wire]", "element"},
    };
    auto reply = co_await fetch<ApiNAFDefinitionResponse>(kNAFSegment, std::move(id), std::move(wireContent));
    co_return reply;
}

concurrency::Task<std::expected<ApiBTSDefinitionResponse, ApiError>>
ActionDefinitionApiClient::fetchBTSDefinition(std::string id) {
    auto reply = co_await fetch<ApiBTSDefinitionResponse>(kBTSSegment, std::move(id), {});
    co_return reply;
}

std::string describe(const ActionDefinitionError& error) {
    if (const auto* apiError = std::get_if<ApiError>(&error)) return apiError->errorMessage();
    return std::get<MappingError>(error).description();
}

concurrency::Task<std::expected<ActionDefinitionResult, ActionDefinitionError>> fetchDefinition(
    std::shared_ptr<ActionDefinitionApiClientProtocol> client, std::string actionId, ActionType actionType) {
    using Result = std::expected<ActionDefinitionResult, ActionDefinitionError>;
    switch (actionType) {
        case ActionType::legacyNativeAppFeedback: {
            auto reply = co_await client->fetchLegacyNAFDefinition(std::move(actionId));
            if (!reply) co_return Result(std::unexpect, reply.error());
            // The legacy-format document is not read yet: a fetched one cannot be shown.
            co_return Result(std::unexpect,
                             MappingError::castingFailure("ApiLegacyNAFDefinition", "LegacyNAFDefinition"));
        }
        case ActionType::nativeAppFeedback: {
            auto reply = co_await client->fetchNAFDefinition(std::move(actionId));
            if (!reply) co_return Result(std::unexpect, reply.error());
            // The native form document is not read yet: a fetched one cannot be shown.
            co_return Result(std::unexpect,
                             MappingError::castingFailure("ApiNAFDefinition", "NAFDefinition"));
        }
        case ActionType::bigTovenmarkSurvey: {
            auto reply = co_await client->fetchBTSDefinition(std::move(actionId));
            if (!reply) co_return Result(std::unexpect, reply.error());
            auto options = mapBTSOptions(reply->bigTovenmarkSurveyDefinition.options);
            if (!options) co_return Result(std::unexpect, options.error());
            co_return BTSDefinition{
                .bigTovenmarkSurveyId = std::move(reply->bigTovenmarkSurveyDefinition.bigTovenmarkSurveyId),
                .options = std::move(*options),
            };
        }
    }
    co_return Result(std::unexpect, ApiError::internalInconsistency());
}

}  // namespace tvm
