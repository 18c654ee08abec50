#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "PrivateSide/ActionModel/ActionType.hpp"
#include "PrivateSide/ActionModel/MappingError.hpp"
#include "PrivateSide/Actions/ActionDefinitionResult.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Network/ApiError.hpp"
#include "PrivateSide/Common/Network/ApiResponse.hpp"
#include "PrivateSide/Common/Network/ServiceClient.hpp"
#include "PrivateSide/Legacy/ApiLegacyNAFDefinition.hpp"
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

/// The action-definition client of a start-up run, for its brand and project. Immutable: every request's
/// task holds a copy of the client's state, so the client may go away before it runs.
class ActionDefinitionApiClient final : public ActionDefinitionApiClientProtocol, public ProjectClient {
public:
    /// Body bytes an action definition reply may have (forms with many questions and languages); a
    /// bigger one fails as too large (`dataLengthExceedsMaximum`).
    static constexpr std::size_t maximumReplyBytes = 4u << 20;

    ActionDefinitionApiClient(std::string brandId, std::string projectId, ServiceClientBase base);

    /// GET <base>/mobile-sdk/v1/projects/<project>/nativeappfeedback/<id>.
    concurrency::Task<std::expected<ApiLegacyNAFDefinitionResponse, ApiError>> fetchLegacyNAFDefinition(
        std::string id) override;
    /// GET <base>/mobile-sdk/v1/projects/<project>/nativeappfeedback2/<id>, asking for the wire content.
    concurrency::Task<std::expected<ApiNAFDefinitionResponse, ApiError>> fetchNAFDefinition(
        std::string id) override;
    /// GET <base>/mobile-sdk/v1/projects/<project>/bigtovenmarksurvey/<id>.
    concurrency::Task<std::expected<ApiBTSDefinitionResponse, ApiError>> fetchBTSDefinition(
        std::string id) override;
};

/// Why a definition could not be had: the request's error or the mapping's.
using ActionDefinitionError = std::variant<ApiError, MappingError>;

/// The error's text: the request error's message or the mapping error's description.
std::string describe(const ActionDefinitionError& error);

/// Fetches the definition of one action with the request of its kind and maps the reply. Logs nothing of
/// its outcome: whoever awaits it reports it. `logger` takes what the mapping itself reports (a native
/// form's theme that falls back to the default one).
concurrency::Task<std::expected<ActionDefinitionResult, ActionDefinitionError>> fetchDefinition(
    std::shared_ptr<ActionDefinitionApiClientProtocol> client, std::string actionId, ActionType actionType,
    std::shared_ptr<TovenmarkLogProtocol> logger);

}  // namespace tvm
