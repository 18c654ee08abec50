#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "PrivateSide/Common/Network/ApiError.hpp"
#include "PrivateSide/Common/Network/ApiResponse.hpp"
#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Common/Properties/ClientDetailsProvider.hpp"
#include "PrivateSide/Common/Properties/ClientType.hpp"
#include "PrivateSide/Definitions/ApiSdkConfigResponse.hpp"
#include "PrivateSide/Definitions/DefinitionClientSettings.hpp"
#include "platform/concurrency/Task.hpp"

namespace tvm {

/// Fetches the project's SDK configuration.
class SdkConfigApiClientProtocol {
public:
    virtual ~SdkConfigApiClientProtocol() = default;

    /// The decoded configuration, or the error as the HTTP client reported it. Never throws.
    virtual concurrency::Task<std::expected<ApiSdkConfigResponse, ApiError>> getSdkConfig() = 0;
};

/// Asks the core service for the configuration with the host's SDK key. Immutable; writes no line of
/// its own (the HTTP client and the caller do). The key travels only as the "sdkKey" query item.
class SdkConfigApiClient final : public SdkConfigApiClientProtocol {
public:
    static constexpr std::string_view path = "/mobile-sdk/v1/sdkconfig";

    /// The client of a start-up run: the client type read once, a network client built the default
    /// way, the framework's settings.
    SdkConfigApiClient(std::string sdkKey, const ClientDetailsProviderProtocol& clientDetailsProvider);

    /// Everything given; a null network client means one built the default way.
    SdkConfigApiClient(std::string sdkKey, ClientType clientType,
                       std::shared_ptr<NetworkClientProtocol> networkClient,
                       DefinitionClientSettings settings);

    /// GET with "T_CLIENT_VERSION", "T_DEVICE_OS_VERSION", "T_CLIENT_TYPE" and "sdkKey", in this order.
    /// The task holds what it needs: the client may go away before it runs.
    concurrency::Task<std::expected<ApiSdkConfigResponse, ApiError>> getSdkConfig() override;

    const std::string& sdkKey() const noexcept { return sdkKey_; }
    ClientType clientType() const noexcept { return clientType_; }
    const std::shared_ptr<NetworkClientProtocol>& networkClient() const noexcept { return networkClient_; }
    const HeaderDictionary& baseHeaders() const noexcept { return baseHeaders_; }

private:
    std::string sdkKey_;
    ClientType clientType_;
    std::shared_ptr<NetworkClientProtocol> networkClient_;
    HeaderDictionary baseHeaders_;
    DefinitionClientSettings settings_;
};

}  // namespace tvm
