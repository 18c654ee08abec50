#include "PrivateSide/Common/RemoteLog/RemoteLogClient.hpp"

#include <algorithm>
#include <utility>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Network/FormEncoding.hpp"
#include "PrivateSide/Common/Settings/FrameworkSettings.hpp"
#include "PrivateSide/Common/Settings/LegacyServiceAddress.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/uikit/UIDevice.hpp"

namespace tvm {

namespace {
constexpr std::string_view kUnknown = "Unknown";
}  // namespace

RemoteLogClient::Settings RemoteLogClient::frameworkSettings() {
    return Settings{tvm::frameworkSdkVersion(), tvm::legacyServiceDomain().value_or(std::string())};
}

RemoteLogClient::RemoteLogClient(std::string brandId, std::string projectId,
                                 const ClientDetailsProviderProtocol& clientDetailsProvider)
    : RemoteLogClient(std::move(brandId), std::move(projectId), clientDetailsProvider.clientType(),
                      makeDefaultNetworkClient(), frameworkSettings()) {}

RemoteLogClient::RemoteLogClient(std::string brandId, std::string projectId, ClientType clientType,
                                 std::shared_ptr<NetworkClientProtocol> networkClient, Settings settings,
                                 std::shared_ptr<TovenmarkLogProtocol> logger)
    : brandId_(std::move(brandId)),
      projectId_(std::move(projectId)),
      networkClient_(networkClient ? std::move(networkClient) : makeDefaultNetworkClient()),
      clientType_(clientType),
      baseHeaders_{{"x-client-id", "tvm-sdk"}},
      settings_(std::move(settings)),
      logger_(logger ? std::move(logger) : TovenmarkLog::shared()) {}

concurrency::Task<std::vector<foundation::URLQueryItem>> RemoteLogClient::makeQueryItems() const {
    auto readSystemVersion = [] { return uikit::UIDevice::current().systemVersion(); };
    std::string systemVersion = co_await concurrency::onMain(std::move(readSystemVersion));
    co_return std::vector<foundation::URLQueryItem>{
        {"T_CLIENT_VERSION", settings_.sdkVersion.value_or(std::string(kUnknown))},
        {"T_DEVICE_OS_VERSION", std::move(systemVersion)},
        {"T_CLIENT_TYPE", std::string(toRaw(clientType_))},
        {"T_PROJECT_ID", projectId_},
        {"T_BRAND_ID", brandId_},
        {"action", "ClientLog"},
    };
}

concurrency::Task<std::expected<ApiResponse<PostLogResponse>, ApiError>> RemoteLogClient::sendLog(
    std::string payload, std::string level) {
    // The ids come from a service reply: they are checked and put together as URL components, never
    // pasted into an address. An address that cannot be formed is reported as an invalid one.
    const auto address = legacyServiceAddress(projectId_, brandId_, settings_.legacyServiceDomain, logPath);
    if (!address) {
        // Logged as the request factory logs an address it cannot use: without anything after a "?".
        std::string text =
            legacyServiceAddressText(projectId_, brandId_, settings_.legacyServiceDomain, logPath);
        text.resize(std::min(text.find('?'), text.size()));
        logger_->logError(LogTag::network, "Invalid URL.", {{"url", std::move(text)}}, true);
        co_return std::unexpected(ApiError::invalidURL());
    }

    const std::string form =
        formURLEncode({{"Message", std::move(payload)}, {"LevelName", std::move(level)}});
    auto queryItems = co_await makeQueryItems();
    auto request = networkClient_->requestFactory().makeRequest(*address, "POST", queryItems, baseHeaders_);
    if (!request) co_return std::unexpected(request.error());
    request->setValue("application/x-www-form-urlencoded", "Content-Type");
    request->setHTTPBody(std::vector<std::uint8_t>(form.begin(), form.end()));

    auto reply = co_await networkClient_->send(std::move(*request));
    if (!reply) co_return std::unexpected(reply.error());
    // The body is not read: any accepted reply is a success.
    co_return ApiResponse<PostLogResponse>{PostLogResponse{PostLogResponseStatus::success}, {}};
}

}  // namespace tvm
