#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Network/ApiError.hpp"
#include "PrivateSide/Common/Network/ApiResponse.hpp"
#include "PrivateSide/Common/Network/ServiceClient.hpp"
#include "PrivateSide/Common/RemoteLog/PostLogResponse.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/URLQueryItem.hpp"

namespace tvm {

/// Posts one remote log payload as a form to the legacy service's log endpoint, under the project's own
/// host. One attempt per payload; nothing is retried. Immutable: each post's task holds a copy of the
/// client's state.
class RemoteLogClient final : public ProjectClient {
public:
    static constexpr std::string_view logPath = "/VistrelEngine/Ajax.php";
    /// Body bytes a reply may have (an acknowledgement); a bigger one fails as too large.
    static constexpr std::size_t maximumReplyBytes = 64u << 10;

    RemoteLogClient(std::string brandId, std::string projectId, ServiceClientBase base);

    /// Posts `payload` with the level's raw value. An accepted reply (any body) answers `success` with
    /// no headers; a project or brand id that cannot form the host sends nothing and answers
    /// `invalidURL` after the line "Invalid URL.".
    concurrency::Task<std::expected<ApiResponse<PostLogResponse>, ApiError>> sendLog(std::string payload,
                                                                                     std::string level);
};

}  // namespace tvm
