/*
 * Fetches the SDK configuration. getSdkConfig hands copies of the key and service base to a
 * coroutine. The coroutine builds the base query items, appends the key, makes the GET request,
 * caps the reply size and sends it. It returns the decoded body or the first error.
 */
#include "PrivateSide/Definitions/SdkConfigApiClient.hpp"

#include <utility>

#include "platform/concurrency/TaskContext.hpp"

namespace tvm {

SdkConfigApiClient::SdkConfigApiClient(std::string sdkKey, ServiceClientBase base)
    : sdkKey_(std::move(sdkKey)), base_(std::move(base)) {}

namespace {

// The task holds copies of what it needs, so the client may go away before it runs.
concurrency::Task<std::expected<ApiSdkConfigResponse, ApiError>> fetchSdkConfig(std::string sdkKey,
                                                                                ServiceClientBase base) {
    try {
        auto queryItems = co_await makeBaseQueryItems(base, nullptr, MissingVersion::bareItem);
        queryItems.push_back({"sdkKey", std::move(sdkKey)});
        auto request = makeServiceRequest(base.networkClient->requestFactory(), base.settings.coreApiBaseUrl,
                                          SdkConfigApiClient::path, "GET", queryItems, serviceBaseHeaders());
        if (!request) co_return std::unexpected(request.error());
        // The cap is set before sending, so an oversized reply fails instead of being decoded.
        request->setMaximumResponseBytes(SdkConfigApiClient::maximumReplyBytes);
        auto reply = co_await base.networkClient->send<ApiSdkConfigResponse>(std::move(*request));
        if (!reply) co_return std::unexpected(reply.error());
        co_return std::move(reply->data);
    } catch (...) {
        concurrency::reportFault("fetching the SDK configuration failed unexpectedly");
    }
    co_return std::unexpected(ApiError::internalInconsistency());
}

}  // namespace

concurrency::Task<std::expected<ApiSdkConfigResponse, ApiError>> SdkConfigApiClient::getSdkConfig() {
    return fetchSdkConfig(sdkKey_, base_);
}

}  // namespace tvm
