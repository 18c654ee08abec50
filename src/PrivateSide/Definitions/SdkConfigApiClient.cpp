#include "PrivateSide/Definitions/SdkConfigApiClient.hpp"

#include <utility>

#include "platform/concurrency/TaskContext.hpp"

namespace tvm {

SdkConfigApiClient::SdkConfigApiClient(std::string sdkKey,
                                       const ClientDetailsProviderProtocol& clientDetailsProvider)
    : SdkConfigApiClient(std::move(sdkKey), clientDetailsProvider.clientType(), makeDefaultNetworkClient(),
                         DefinitionClientSettings::framework()) {}

SdkConfigApiClient::SdkConfigApiClient(std::string sdkKey, ClientType clientType,
                                       std::shared_ptr<NetworkClientProtocol> networkClient,
                                       DefinitionClientSettings settings)
    : sdkKey_(std::move(sdkKey)),
      clientType_(clientType),
      networkClient_(networkClient ? std::move(networkClient) : makeDefaultNetworkClient()),
      baseHeaders_{{"x-client-id", "tvm-sdk"}},
      settings_(std::move(settings)) {}

namespace {

// The task holds copies of what it needs, so the client may go away before it runs.
concurrency::Task<std::expected<ApiSdkConfigResponse, ApiError>> fetchSdkConfig(
    std::string sdkKey, ClientType clientType, std::shared_ptr<NetworkClientProtocol> networkClient,
    HeaderDictionary headers, DefinitionClientSettings settings) {
    try {
        auto queryItems = co_await makeClientQueryItems(settings, clientType);
        queryItems.push_back({"sdkKey", std::move(sdkKey)});
        auto request = makeCoreServiceRequest(networkClient->requestFactory(), settings,
                                              SdkConfigApiClient::path, queryItems, headers);
        if (!request) co_return std::unexpected(request.error());
        auto reply = co_await networkClient->send<ApiSdkConfigResponse>(std::move(*request));
        if (!reply) co_return std::unexpected(reply.error());
        co_return std::move(reply->data);
    } catch (...) {
        concurrency::reportFault("fetching the SDK configuration failed unexpectedly");
    }
    co_return std::unexpected(ApiError::internalInconsistency());
}

}  // namespace

concurrency::Task<std::expected<ApiSdkConfigResponse, ApiError>> SdkConfigApiClient::getSdkConfig() {
    return fetchSdkConfig(sdkKey_, clientType_, networkClient_, baseHeaders_, settings_);
}

}  // namespace tvm
