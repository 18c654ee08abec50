#include "PrivateSide/Reporting/BrevolaEventReportingApiClient.hpp"

#include <utility>

#include "PrivateSide/Common/Network/ApiResponse.hpp"
#include "PrivateSide/Common/Settings/FrameworkSettings.hpp"
#include "platform/concurrency/TaskContext.hpp"

namespace tvm {

BrevolaEventReportingApiClientImpl::BrevolaEventReportingApiClientImpl(
    std::string brandId, std::string projectId, std::string brandDc,
    std::shared_ptr<NetworkClientProtocol> networkClient, std::optional<std::string> coreApiBaseUrl)
    : brandId_(std::move(brandId)),
      projectId_(std::move(projectId)),
      brandDc_(std::move(brandDc)),
      networkClient_(networkClient ? std::move(networkClient) : makeDefaultNetworkClient()),
      coreApiBaseUrl_(std::move(coreApiBaseUrl)) {}

BrevolaEventReportingApiClientImpl::BrevolaEventReportingApiClientImpl(
    std::string brandId, std::string projectId, std::string brandDc,
    std::shared_ptr<NetworkClientProtocol> networkClient)
    : BrevolaEventReportingApiClientImpl(std::move(brandId), std::move(projectId), std::move(brandDc),
                                         std::move(networkClient), tvm::coreApiBaseUrl()) {}

ApiReportingPayload BrevolaEventReportingApiClientImpl::makePayload(
    const std::vector<ReportingEvent>& events) const {
    ApiReportingPayload payload{{projectId_, brandId_, brandDc_}, {}};
    payload.events.reserve(events.size());
    for (const auto& event : events) payload.events.push_back(makeApiReportingEvent(event));
    return payload;
}

namespace {

// Holds copies of what the request needs, so the client may go away before the task runs.
concurrency::Task<std::expected<void, ApiError>> sendReport(
    std::shared_ptr<NetworkClientProtocol> networkClient, std::optional<std::string> baseUrl,
    ApiReportingPayload payload) {
    try {
        const auto& factory = networkClient->requestFactory();
        const std::string address =
            baseUrl.value_or("") + std::string(BrevolaEventReportingApiClientImpl::path);
        auto request = baseUrl
                           ? factory.makeRequest(address, "POST", {}, {}, payload)
                           : std::expected<foundation::URLRequest, ApiError>(factory.refuseAddress(address));
        if (!request) co_return std::unexpected(request.error());
        auto reply = co_await networkClient->send<EmptyResponse>(std::move(*request));
        if (!reply) co_return std::unexpected(reply.error());
        co_return std::expected<void, ApiError>{};
    } catch (...) {
        concurrency::reportFault("sending a report failed unexpectedly");
    }
    co_return std::unexpected(ApiError::internalInconsistency());
}

}  // namespace

concurrency::Task<std::expected<void, ApiError>> BrevolaEventReportingApiClientImpl::report(
    std::vector<ReportingEvent> events) {
    return sendReport(networkClient_, coreApiBaseUrl_, makePayload(events));
}

}  // namespace tvm
