#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>

#include "PrivateSide/Common/Logger/DropOldestQueue.hpp"
#include "PrivateSide/Common/Logger/DropSummary.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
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

    /// Sends `event` alone, behind the reports made before it; never blocks, suspends or throws.
    /// Callable from any thread, also from inside the event stream's delivery.
    virtual void report(const ReportingEvent& event) noexcept = 0;
};

/// Sends each event alone with the client the latest start-up run installed when it was reported;
/// without a client the event is dropped with an error line. Outcomes never reach the caller.
///
/// Reports wait rather than drop: at most `inFlight` requests run at once, and the others queue in the
/// order they were made; each sender takes the oldest waiting report when its request ends, so reports
/// start in the order they were made. The queue is bounded by count and bytes; past the bound the oldest
/// report is dropped, counted, and summed up in one line per interval.
class BrevolaEventReporterImpl final : public BrevolaEventReporter {
public:
    struct Limits {
        /// Requests running at once, so that a flood towards a slow service cannot pile up tasks.
        std::size_t inFlight = 512;
        /// Reports waiting: a start-up of 10,000 intercepts and a burst of 10,000 host reports fit.
        std::size_t queuedReports = 32 * 1024;
        std::size_t queuedBytes = 16 * 1024 * 1024;
        /// How often at most the line about dropped reports is written.
        std::chrono::nanoseconds summaryInterval = std::chrono::seconds(10);
    };

    static constexpr std::string_view droppedSummaryMessage = "Reporting queue full: oldest reports dropped";

    /// `clock` paces the line about dropped reports.
    BrevolaEventReporterImpl(std::shared_ptr<TovenmarkLogProtocol> logger,
                             Required<concurrency::Clock> clock);
    /// `executor` none: the global executor.
    BrevolaEventReporterImpl(std::shared_ptr<TovenmarkLogProtocol> logger, Limits limits,
                             Required<concurrency::Clock> clock,
                             std::optional<concurrency::Executor> executor = std::nullopt);

    /// The process-wide reporter, created on first use and never destroyed.
    static std::shared_ptr<BrevolaEventReporterImpl> shared();

    std::shared_ptr<BrevolaEventReportingApiClient> apiClient() const override;
    void setApiClient(std::shared_ptr<BrevolaEventReportingApiClient> client) override;
    void report(const ReportingEvent& event) noexcept override;

    /// Senders at work; none means every report made so far has ended (sent, failed or dropped).
    std::size_t reportsInFlight() const noexcept;
    /// Reports waiting for a sender.
    std::size_t reportsQueued() const noexcept;
    std::size_t droppedReports() const noexcept { return dropped_.total(); }

    /// What a queued report is counted as against the byte bound.
    static std::size_t queuedSize(const ReportingEvent& event) noexcept;

    struct Queued {
        std::shared_ptr<BrevolaEventReportingApiClient> client;
        ReportingEvent event;
    };

private:
    void startSender();

    std::shared_ptr<TovenmarkLogProtocol> logger_;
    std::optional<concurrency::Executor> executor_;  // none: the global executor
    concurrency::CriticalSection<std::shared_ptr<BrevolaEventReportingApiClient>> apiClient_;
    // Shared with the senders, which may outlive a reporter made by a test.
    std::shared_ptr<DropOldestQueue<Queued>> queue_;
    DropSummary dropped_;
};

}  // namespace tvm
