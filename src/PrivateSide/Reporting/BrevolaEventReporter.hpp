#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Reporting/BrevolaEventReportingApiClient.hpp"
#include "PrivateSide/Reporting/ReportingEvent.hpp"
#include "platform/concurrency/CriticalSection.hpp"
#include "platform/concurrency/Executor.hpp"

namespace tvm {

/// The one way every producer reports an interaction event.
class BrevolaEventReporter {
public:
    virtual ~BrevolaEventReporter() = default;

    virtual std::shared_ptr<BrevolaEventReportingApiClient> apiClient() const = 0;
    virtual void setApiClient(std::shared_ptr<BrevolaEventReportingApiClient> client) = 0;

    /// Sends `event` alone in a task of its own; never blocks, suspends or throws. Callable from any
    /// thread, also from inside the event stream's delivery.
    virtual void report(const ReportingEvent& event) noexcept = 0;
};

/// Sends each event in its own task with the client the latest start-up run installed; without a
/// client the event is dropped with an error line. Outcomes never reach the caller.
class BrevolaEventReporterImpl final : public BrevolaEventReporter {
public:
    /// Reports still running beyond this are dropped (counted, one line each), so a flood of events
    /// towards a service that does not answer cannot pile up tasks without bound.
    static constexpr std::size_t maximumReportsInFlight = 512;

    explicit BrevolaEventReporterImpl(std::shared_ptr<TovenmarkLogProtocol> logger);
    BrevolaEventReporterImpl(std::shared_ptr<TovenmarkLogProtocol> logger, concurrency::Executor executor);

    /// The process-wide reporter, created on first use and never destroyed.
    static std::shared_ptr<BrevolaEventReporterImpl> shared();

    std::shared_ptr<BrevolaEventReportingApiClient> apiClient() const override;
    void setApiClient(std::shared_ptr<BrevolaEventReportingApiClient> client) override;
    void report(const ReportingEvent& event) noexcept override;

    std::size_t reportsInFlight() const noexcept { return inFlight_->load(); }
    std::size_t droppedReports() const noexcept { return dropped_.load(); }

private:
    std::shared_ptr<TovenmarkLogProtocol> logger() const;

    std::shared_ptr<TovenmarkLogProtocol> logger_;
    std::optional<concurrency::Executor> executor_;  // none: the global executor
    concurrency::CriticalSection<std::shared_ptr<BrevolaEventReportingApiClient>> apiClient_;
    std::shared_ptr<std::atomic<std::size_t>> inFlight_ = std::make_shared<std::atomic<std::size_t>>(0);
    std::atomic<std::size_t> dropped_{0};
};

}  // namespace tvm
