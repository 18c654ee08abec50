#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrivateSide/Common/Network/ApiError.hpp"
#include "PrivateSide/Common/Network/ServiceClient.hpp"
#include "PrivateSide/Reporting/ApiReportingPayload.hpp"
#include "PrivateSide/Reporting/ReportingEvent.hpp"
#include "platform/concurrency/Task.hpp"

namespace tvm {

/// Sends interaction events to the reporting service.
class BrevolaEventReportingApiClient {
public:
    virtual ~BrevolaEventReportingApiClient() = default;

    /// One POST carrying `events` in order; succeeds on a 2xx reply whose body is a JSON object.
    virtual concurrency::Task<std::expected<void, ApiError>> report(std::vector<ReportingEvent> events) = 0;
};

/// The reporting client of one start-up run. Immutable: concurrent reports are independent requests,
/// and each request's task holds what it needs, so the client may go away before it runs.
class BrevolaEventReportingApiClientImpl final : public BrevolaEventReportingApiClient {
public:
    static constexpr std::string_view path = "/brevola-reporting-service/report";
    /// Body bytes a reply may have (an acknowledgement); a bigger one fails as too large.
    static constexpr std::size_t maximumReplyBytes = 64u << 10;

    /// Reports go to the core service's address of `base`; without one every report is refused as an
    /// invalid address. The reporting service takes no base header and no base query item.
    BrevolaEventReportingApiClientImpl(std::string brandId, std::string projectId, std::string brandDc,
                                       ServiceClientBase base);

    concurrency::Task<std::expected<void, ApiError>> report(std::vector<ReportingEvent> events) override;

    /// The request body for `events`.
    ApiReportingPayload makePayload(const std::vector<ReportingEvent>& events) const;

    const std::string& brandId() const noexcept { return brandId_; }
    const std::string& projectId() const noexcept { return projectId_; }
    const std::string& brandDc() const noexcept { return brandDc_; }
    const ServiceClientBase& base() const noexcept { return base_; }

private:
    std::string brandId_;
    std::string projectId_;
    std::string brandDc_;
    ServiceClientBase base_;
};

}  // namespace tvm
