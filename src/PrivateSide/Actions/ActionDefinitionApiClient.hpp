#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "PrivateSide/Actions/ActionDefinitionResult.hpp"
#include "PrivateSide/Actions/MappingError.hpp"
#include "PrivateSide/Common/Network/ApiError.hpp"
#include "PrivateSide/Common/Network/ApiResponse.hpp"
#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Common/Properties/ClientDetailsProvider.hpp"
#include "PrivateSide/Common/Properties/ClientType.hpp"
#include "PrivateSide/Engine/Model/ActionType.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/URLQueryItem.hpp"

namespace tvm {

/// Fetches one action definition per call from the feedback service. Holds no mutable state: any
/// number of fetches may run at once.
class ActionDefinitionApiClientProtocol {
public:
    virtual ~ActionDefinitionApiClientProtocol() = default;

    virtual concurrency::Task<std::expected<ApiLegacyNAFDefinitionResponse, ApiError>>
    fetchLegacyNAFDefinition(std::string id) = 0;
    virtual concurrency::Task<std::expected<ApiNAFDefinitionResponse, ApiError>> fetchNAFDefinition(
        std::string id) = 0;
    virtual concurrency::Task<std::expected<ApiBTSDefinitionResponse, ApiError>> fetchBTSDefinition(
        std::string id) = 0;
};

class ActionDefinitionApiClient final : public ActionDefinitionApiClientProtocol {
public:
    /// What the client takes from the framework's settings.
    struct Settings {
        std::optional<std::string> vocApiBaseUrl;  // none: every request is refused as an invalid address
        std::optional<std::string> sdkVersion;     // none or empty: "T_CLIENT_VERSION" goes without a value
    };
    /// The framework bundle's feedback-service address and version.
    static Settings frameworkSettings();

    /// The client of a start-up run: the client type read once from `clientDetailsProvider`, a default
    /// network client of its own and the framework's settings.
    ActionDefinitionApiClient(std::string brandId, std::string projectId,
                              const ClientDetailsProviderProtocol& clientDetailsProvider);

    ActionDefinitionApiClient(std::string brandId, std::string projectId, ClientType clientType,
                              std::shared_ptr<NetworkClientProtocol> networkClient, Settings settings);

    /// GET <base>/mobile-sdk/v1/projects/<project>/nativeappfeedback/<id>.
    concurrency::Task<std::expected<ApiLegacyNAFDefinitionResponse, ApiError>> fetchLegacyNAFDefinition(
        std::string id) override;
    /// GET <base>/mobile-sdk/v1/projects/<project>/nativeappfeedback2/<id>, asking for the wire content.
    concurrency::Task<std::expected<ApiNAFDefinitionResponse, ApiError>> fetchNAFDefinition(
        std::string id) override;
    /// GET <base>/mobile-sdk/v1/projects/<project>/bigtovenmarksurvey/<id>.
    concurrency::Task<std::expected<ApiBTSDefinitionResponse, ApiError>> fetchBTSDefinition(
        std::string id) override;

    const std::string& brandId() const noexcept { return brandId_; }
    const std::string& projectId() const noexcept { return projectId_; }
    ClientType clientType() const noexcept { return clientType_; }
    const HeaderDictionary& baseHeaders() const noexcept { return baseHeaders_; }

private:
    // The request for `segment` (the kind's path segment) and `id`, with the base query items and
    // `extraItems` after them; an id or address that cannot form a URL fails with `invalidURL`.
    concurrency::Task<std::expected<foundation::URLRequest, ApiError>> makeRequest(
        std::string_view segment, const std::string& id,
        std::vector<foundation::URLQueryItem> extraItems) const;

    template <typename Reply>
    concurrency::Task<std::expected<Reply, ApiError>> fetch(std::string_view segment, std::string id,
                                                            std::vector<foundation::URLQueryItem> extraItems);

    std::string brandId_;
    std::string projectId_;
    ClientType clientType_;
    std::shared_ptr<NetworkClientProtocol> networkClient_;
    HeaderDictionary baseHeaders_;
    Settings settings_;
};

/// Why a definition could not be had: the request's error or the mapping's.
using ActionDefinitionError = std::variant<ApiError, MappingError>;

/// The error's text: the request error's message or the mapping error's description.
std::string describe(const ActionDefinitionError& error);

/// Fetches the definition of one action with the request of its kind and maps the reply. Logs nothing:
/// whoever awaits the outcome reports it.
concurrency::Task<std::expected<ActionDefinitionResult, ActionDefinitionError>> fetchDefinition(
    std::shared_ptr<ActionDefinitionApiClientProtocol> client, std::string actionId, ActionType actionType);

}  // namespace tvm
