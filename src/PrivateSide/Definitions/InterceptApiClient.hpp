#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Network/ApiError.hpp"
#include "PrivateSide/Common/Network/ApiResponse.hpp"
#include "PrivateSide/Common/Network/ServiceClient.hpp"
#include "PrivateSide/Definitions/ApiInterceptDefinition.hpp"
#include "PrivateSide/Definitions/ApiSdkConfigResponse.hpp"
#include "platform/concurrency/Task.hpp"

namespace tvm {

/// Fetches intercept definitions.
class InterceptApiClientProtocol {
public:
    virtual ~InterceptApiClientProtocol() = default;

    /// One definition at one revision, or the error (logged). Never throws.
    virtual concurrency::Task<std::expected<ApiInterceptDefinition, ApiError>> getInterceptDefinition(
        std::string projectId, std::string interceptId, std::int64_t interceptRevision) = 0;

    /// Every definition the configuration lists that could be fetched and decoded, in the order the
    /// fetches completed. Never fails as a whole.
    virtual concurrency::Task<std::vector<ApiInterceptDefinition>> getInterceptDefinitions(
        ApiSdkConfigResponse configuration) = 0;
};

/// Asks the core service for definitions, for the brand and project of one configuration. Immutable:
/// every request's task holds a copy of the client's state, so the client may go away before it runs.
class InterceptApiClient final : public InterceptApiClientProtocol, public ProjectClient {
public:
    static constexpr std::string_view schemaVersion = "interceptV2";
    static constexpr std::string_view failureMessage =
        "Request to API failed when getting intercept definition";
    /// Body bytes a definition reply may have (some 30,000 nodes); a bigger one fails as too large
    /// (`dataLengthExceedsMaximum`).
    static constexpr std::size_t maximumReplyBytes = 2u << 20;
    /// Definition fetches of one `getInterceptDefinitions` running at once; the others wait for a turn.
    /// What a start-up holds in replies is bounded by this times `maximumReplyBytes`.
    static constexpr std::size_t maximumFetchesInFlight = 128;

    InterceptApiClient(std::string brandId, std::string projectId, ServiceClientBase base);

    /// GET ".../project/{projectId}/intercepts/{interceptId}" with "T_CLIENT_VERSION",
    /// "T_DEVICE_OS_VERSION", "T_CLIENT_TYPE", "T_PROJECT_ID", "T_BRAND_ID", "schemaVersion" and
    /// "interceptRevision", in this order. An id that could lead the request elsewhere ("/", "?", "#",
    /// "%", "." or "..") or is empty is refused like an address that does not parse, and nothing is sent.
    /// Every failure writes "Request to API failed when getting intercept definition" (tag NETWORK).
    concurrency::Task<std::expected<ApiInterceptDefinition, ApiError>> getInterceptDefinition(
        std::string projectId, std::string interceptId, std::int64_t interceptRevision) override;

    /// One child task per listed intercept (repeats included), at most `maximumFetchesInFlight` running at
    /// once, the next one started as one ends, in list order; failures are dropped. Cancelling the caller
    /// cancels the fetches.
    concurrency::Task<std::vector<ApiInterceptDefinition>> getInterceptDefinitions(
        ApiSdkConfigResponse configuration) override;

private:
    static concurrency::Task<std::expected<ApiInterceptDefinition, ApiError>> fetch(
        ProjectClientState state, std::string projectId, std::string interceptId,
        std::int64_t interceptRevision);
    static concurrency::Task<std::vector<ApiInterceptDefinition>> fetchAll(
        ProjectClientState state, ApiSdkConfigResponse configuration);
};

}  // namespace tvm
