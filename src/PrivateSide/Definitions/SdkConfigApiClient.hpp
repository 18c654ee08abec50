#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "PrivateSide/Common/Network/ApiError.hpp"
#include "PrivateSide/Common/Network/ApiResponse.hpp"
#include "PrivateSide/Common/Network/ServiceClient.hpp"
#include "PrivateSide/Definitions/ApiSdkConfigResponse.hpp"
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
    /// Body bytes a configuration reply may have (room for tens of thousands of listed intercepts); a
    /// bigger one fails as too large (`dataLengthExceedsMaximum`).
    static constexpr std::size_t maximumReplyBytes = 4u << 20;

    SdkConfigApiClient(std::string sdkKey, ServiceClientBase base);

    /// GET with "T_CLIENT_VERSION", "T_DEVICE_OS_VERSION", "T_CLIENT_TYPE" and "sdkKey", in this order.
    /// The task holds what it needs: the client may go away before it runs.
    concurrency::Task<std::expected<ApiSdkConfigResponse, ApiError>> getSdkConfig() override;

    const std::string& sdkKey() const noexcept { return sdkKey_; }
    const ServiceClientBase& base() const noexcept { return base_; }

private:
    std::string sdkKey_;
    ServiceClientBase base_;
};

}  // namespace tvm
