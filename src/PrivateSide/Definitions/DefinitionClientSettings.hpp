#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrivateSide/Common/Network/ApiError.hpp"
#include "PrivateSide/Common/Network/ApiResponse.hpp"
#include "PrivateSide/Common/Network/RequestFactory.hpp"
#include "PrivateSide/Common/Properties/ClientType.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/URLQueryItem.hpp"
#include "platform/foundation/URLRequest.hpp"

namespace tvm {

/// What the definition clients take from the framework's settings.
struct DefinitionClientSettings {
    std::optional<std::string> sdkVersion;      // none: "T_CLIENT_VERSION" goes without a value
    std::optional<std::string> coreApiBaseUrl;  // none: every request is refused as an invalid address

    /// The framework bundle's version and core service address.
    static DefinitionClientSettings framework();
};

/// The query items every definition request starts with: "T_CLIENT_VERSION", "T_DEVICE_OS_VERSION" (the
/// device's system version, read on the main actor) and "T_CLIENT_TYPE".
concurrency::Task<std::vector<foundation::URLQueryItem>> makeClientQueryItems(
    DefinitionClientSettings settings, ClientType clientType);

/// A GET request for the core service's base address followed by `path`. Refused as an address that does
/// not form a URL ("Invalid URL." from the factory, `invalidURL`) when there is no base address or when
/// the caller found the path unsafe.
std::expected<foundation::URLRequest, ApiError> makeCoreServiceRequest(
    const RequestFactory& factory, const DefinitionClientSettings& settings, std::string_view path,
    const std::vector<foundation::URLQueryItem>& queryItems, const HeaderDictionary& headers,
    bool pathIsSafe = true);

}  // namespace tvm
