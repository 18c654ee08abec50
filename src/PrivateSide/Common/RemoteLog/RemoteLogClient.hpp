#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Network/ApiError.hpp"
#include "PrivateSide/Common/Network/ApiResponse.hpp"
#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Common/Properties/ClientDetailsProvider.hpp"
#include "PrivateSide/Common/Properties/ClientType.hpp"
#include "PrivateSide/Common/RemoteLog/PostLogResponse.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/URLQueryItem.hpp"

namespace tvm {

/// Posts one remote log payload as a form to the legacy service's log endpoint, under the project's own
/// host. One attempt per payload; nothing is retried.
class RemoteLogClient {
public:
    static constexpr std::string_view logPath = "/VistrelEngine/Ajax.php";

    /// What the client takes from the framework's settings.
    struct Settings {
        std::optional<std::string> sdkVersion;  // none: reported as "Unknown"
        std::string legacyServiceDomain;        // `name[:port]`; empty forms no host
    };
    /// The framework bundle's version and legacy service domain.
    static Settings frameworkSettings();

    /// The client of a start-up run: the client type read once from `clientDetailsProvider`, a network
    /// client of its own built the default way, the framework's settings and the shared logger.
    RemoteLogClient(std::string brandId, std::string projectId,
                    const ClientDetailsProviderProtocol& clientDetailsProvider);

    /// Everything given; `logger` null means the shared logger.
    RemoteLogClient(std::string brandId, std::string projectId, ClientType clientType,
                    std::shared_ptr<NetworkClientProtocol> networkClient, Settings settings,
                    std::shared_ptr<TovenmarkLogProtocol> logger = nullptr);

    /// Posts `payload` with the level's raw value. An accepted reply (any body) answers `success` with
    /// no headers; a project or brand id that cannot form the host sends nothing and answers
    /// `invalidURL` after the line "Invalid URL.".
    concurrency::Task<std::expected<ApiResponse<PostLogResponse>, ApiError>> sendLog(std::string payload,
                                                                                     std::string level);

    /// The client version, the device's system version (read on the main actor), the client type, the
    /// project, the brand and "action" = "ClientLog", in this order.
    concurrency::Task<std::vector<foundation::URLQueryItem>> makeQueryItems() const;

    const std::string& brandId() const noexcept { return brandId_; }
    const std::string& projectId() const noexcept { return projectId_; }
    ClientType clientType() const noexcept { return clientType_; }
    const HeaderDictionary& baseHeaders() const noexcept { return baseHeaders_; }
    const std::shared_ptr<NetworkClientProtocol>& networkClient() const noexcept { return networkClient_; }

private:
    std::string brandId_;
    std::string projectId_;
    std::shared_ptr<NetworkClientProtocol> networkClient_;
    ClientType clientType_;
    HeaderDictionary baseHeaders_;
    Settings settings_;
    std::shared_ptr<TovenmarkLogProtocol> logger_;
};

}  // namespace tvm
