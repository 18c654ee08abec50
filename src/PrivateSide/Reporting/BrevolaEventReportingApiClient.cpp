/*
 * Builds the reporting request body from the events plus the client's fixed project, brand and
 * data-center values, and posts it to the core service's base address followed by the reporting
 * path. report builds the payload at once and passes a copy of the base into a free coroutine, so
 * the task never refers to the client. A missing base address, a request that cannot be built, a
 * failed send or an unexpected exception each end as an ApiError rather than a throw.
 */
#include "PrivateSide/Reporting/BrevolaEventReportingApiClient.hpp"

#include <utility>

#include "PrivateSide/Common/Network/ApiResponse.hpp"
#include "platform/concurrency/TaskContext.hpp"

namespace tvm {

BrevolaEventReportingApiClientImpl::BrevolaEventReportingApiClientImpl(std::string brandId,
                                                                       std::string projectId,
                                                                       std::string brandDc,
                                                                       ServiceClientBase base)
    : brandId_(std::move(brandId)),
      projectId_(std::move(projectId)),
      brandDc_(std::move(brandDc)),
      base_(std::move(base)) {}

ApiReportingPayload BrevolaEventReportingApiClientImpl::makePayload(
    const std::vector<ReportingEvent>& events) const {
    // The metadata's values follow ApiReportingMetadata's field order: project, brand, then data
    // center.
    ApiReportingPayload payload{{projectId_, brandId_, brandDc_}, {}};
    payload.events.reserve(events.size());
    for (const auto& event : events) payload.events.push_back(makeApiReportingEvent(event));
    return payload;
}

namespace {

// Holds copies of what the request needs, so the client may go away before the task runs.
concurrency::Task<std::expected<void, ApiError>> sendReport(ServiceClientBase base,
                                                            ApiReportingPayload payload) {
    try {
        const auto& networkClient = base.networkClient;
        const auto& baseUrl = base.settings.coreApiBaseUrl;
        const auto& factory = networkClient->requestFactory();
        // Example: a base of "X" gives "X/brevola-reporting-service/report". Without a base the
        // address is just the path, which refuseAddress still receives so the error can name it.
        const std::string address =
            baseUrl.value_or("") + std::string(BrevolaEventReportingApiClientImpl::path);
        auto request = baseUrl
                           ? factory.makeRequest(address, "POST", {}, {}, payload)
                           : std::expected<foundation::URLRequest, ApiError>(factory.refuseAddress(address));
        if (!request) co_return std::unexpected(request.error());
        // Caps the reply body at 64 << 10 = 65536 bytes.
        request->setMaximumResponseBytes(BrevolaEventReportingApiClientImpl::maximumReplyBytes);
        auto reply = co_await networkClient->send<EmptyResponse>(std::move(*request));
        if (!reply) co_return std::unexpected(reply.error());
        co_return std::expected<void, ApiError>{};
    } catch (...) {
        // After the fault is reported, control falls through to the internal-inconsistency error
        // below.
        concurrency::reportFault("sending a report failed unexpectedly");
    }
    co_return std::unexpected(ApiError::internalInconsistency());
}

}  // namespace

concurrency::Task<std::expected<void, ApiError>> BrevolaEventReportingApiClientImpl::report(
    std::vector<ReportingEvent> events) {
    // The payload is built here, before the coroutine starts, so the task needs neither the events
    // nor the client.
    return sendReport(base_, makePayload(events));
}

}  // namespace tvm
