#include "PrivateSide/Common/RemoteLog/RemoteLogClient.hpp"

#include <algorithm>
#include <utility>

#include "PrivateSide/Common/Network/FormEncoding.hpp"
#include "PrivateSide/Common/Settings/LegacyServiceAddress.hpp"

namespace tvm {

RemoteLogClient::RemoteLogClient(std::string brandId, std::string projectId, ServiceClientBase base)
    : ProjectClient(std::move(brandId), std::move(projectId), std::move(base)) {}

namespace {

concurrency::Task<std::expected<ApiResponse<PostLogResponse>, ApiError>> postLog(ProjectClientState state,
                                                                                 std::string payload,
                                                                                 std::string level) {
    const std::string& domain = state.base.settings.legacyServiceDomain;
    // The ids come from a service reply: they are checked and put together as URL components, never
    // pasted into an address. An address that cannot be formed is reported as an invalid one.
    const auto address =
        legacyServiceAddress(state.projectId, state.brandId, domain, RemoteLogClient::logPath);
    if (!address) {
        // Logged as the request factory logs an address it cannot use: without anything after a "?".
        std::string text =
            legacyServiceAddressText(state.projectId, state.brandId, domain, RemoteLogClient::logPath);
        text.resize(std::min(text.find('?'), text.size()));
        state.base.logger->logError(LogTag::network, "Invalid URL.", {{"url", std::move(text)}}, true);
        co_return std::unexpected(ApiError::invalidURL());
    }

    const std::string form =
        formURLEncode({{"Message", std::move(payload)}, {"LevelName", std::move(level)}});
    const ProjectIdentity project = state.identity();
    auto queryItems = co_await makeBaseQueryItems(state.base, &project, MissingVersion::unknownText);
    queryItems.push_back({"action", "ClientLog"});
    const auto& network = state.base.networkClient;
    auto request = network->requestFactory().makeRequest(*address, "POST", queryItems, serviceBaseHeaders());
    if (!request) co_return std::unexpected(request.error());
    request->setValue("application/x-www-form-urlencoded", "Content-Type");
    request->setMaximumResponseBytes(RemoteLogClient::maximumReplyBytes);
    request->setHTTPBody(std::vector<std::uint8_t>(form.begin(), form.end()));

    auto reply = co_await network->send(std::move(*request));
    if (!reply) co_return std::unexpected(reply.error());
    // The body is not read: any accepted reply is a success.
    co_return ApiResponse<PostLogResponse>{PostLogResponse{PostLogResponseStatus::success}, {}};
}

}  // namespace

concurrency::Task<std::expected<ApiResponse<PostLogResponse>, ApiError>> RemoteLogClient::sendLog(
    std::string payload, std::string level) {
    return postLog(state_, std::move(payload), std::move(level));
}

}  // namespace tvm
