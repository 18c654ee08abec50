/*
 * Queues interaction events and sends each one alone through the API client that was installed
 * when it was reported. report pairs the event with the current client and pushes it into a
 * drop-oldest queue bounded by count, bytes and senders. Reports evicted by a push are counted
 * into a summary logged at most once per interval. When the push allows a new worker, startSender
 * spawns a coroutine that drains the queue. Send failures are logged, and no error reaches the
 * caller.
 */
#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"

#include <algorithm>
#include <expected>
#include <utility>
#include <variant>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Task.hpp"

namespace tvm {

BrevolaEventReporterImpl::BrevolaEventReporterImpl(std::shared_ptr<TovenmarkLogProtocol> logger,
                                                   Required<concurrency::Clock> clock)
    : BrevolaEventReporterImpl(std::move(logger), Limits{}, std::move(clock)) {}

// The queue's third limit, inFlight, caps how many senders it lets start. DropSummary shares the
// logger and the executor to write its periodic line.
BrevolaEventReporterImpl::BrevolaEventReporterImpl(std::shared_ptr<TovenmarkLogProtocol> logger,
                                                   Limits limits, Required<concurrency::Clock> clock,
                                                   std::optional<concurrency::Executor> executor)
    : logger_(std::move(logger)),
      executor_(std::move(executor)),
      queue_(std::make_shared<DropOldestQueue<Queued>>(
          DropOldestQueue<Queued>::Limits{limits.queuedReports, limits.queuedBytes, limits.inFlight})),
      dropped_(logger_, {LogTag::reporting, std::string(droppedSummaryMessage)}, clock.pointer(),
               limits.summaryInterval, executor_) {}

std::shared_ptr<BrevolaEventReportingApiClient> BrevolaEventReporterImpl::apiClient() const {
    // The pointer is copied under the lock, so callers hold the client without holding the lock.
    return apiClient_.withLock([](const auto& client) { return client; });
}

void BrevolaEventReporterImpl::setApiClient(std::shared_ptr<BrevolaEventReportingApiClient> client) {
    apiClient_.withLock([&](auto& slot) { slot = std::move(client); });
}

std::size_t BrevolaEventReporterImpl::reportsInFlight() const noexcept {
    return queue_->workers();
}

std::size_t BrevolaEventReporterImpl::reportsQueued() const noexcept {
    return queue_->waiting();
}

// Estimates one queued report's memory: the Queued record, a size word and the segment vector's
// capacity, plus the heap storage of identifiers too long to fit inside the segment. Example: an
// identifier with capacity 20 adds 21 bytes, and one with capacity 15 adds nothing.
std::size_t BrevolaEventReporterImpl::queuedSize(const ReportingEvent& event) noexcept {
    std::size_t bytes =
        sizeof(Queued) + sizeof(std::size_t) + event.segments.capacity() * sizeof(LocationSegment);
    for (const auto& segment : event.segments) {
        std::visit(
            [&](const auto& value) {
                // The check is made at compile time, so only alternatives whose identifier has a
                // capacity() are counted.
                if constexpr (requires { value.identifier.capacity(); }) {
                    // Short texts live inside the segment.
                    if (value.identifier.capacity() > 15) bytes += value.identifier.capacity() + 1;
                }
            },
            segment.value);
    }
    return bytes;
}

void BrevolaEventReporterImpl::report(const ReportingEvent& event) noexcept {
    try {
        auto client = apiClient();  // the slot's lock is released before anything else happens
        if (!client) {
            logger_->logError(LogTag::reporting, "Reporting failed: report called before initialize", {},
                              true);
            return;
        }
        // The client is captured now, so a later setApiClient affects only later reports.
        // pushed.dropped holds the reports evicted to make room for this one.
        auto pushed = queue_->push(Queued{std::move(client), event}, queuedSize(event));
        dropped_.add(pushed.dropped.size());
        if (pushed.startsWorker) startSender();
    } catch (...) {
        // report is noexcept, so any exception is turned into a reported fault instead of
        // escaping.
        concurrency::reportFault("an interaction report could not be started");
    }
}

void BrevolaEventReporterImpl::startSender() {
    // Each sender takes the oldest waiting report, sends it, and goes on until the queue is empty; so
    // there are never more tasks than requests allowed at once, and reports start in the order made.
    auto send = [queue = queue_, log = logger_]() -> concurrency::Task<void> {
        for (;;) {
            auto next = queue->take();
            if (!next) co_return;
            std::vector<ReportingEvent> events;
            // Each event goes out alone, in a one-element vector.
            events.push_back(next->event);
            std::expected<void, ApiError> outcome;
            try {
                outcome = co_await next->client->report(std::move(events));
            } catch (...) {
                continue;  // one failed report must not strand the ones behind it
            }
            // A failed outcome is logged with the event's description and the error message, and
            // the report is not retried.
            if (!outcome) {
                LogMetadata metadata;
                metadata.emplace_back("event", description(next->event));
                metadata.emplace_back("error", outcome.error().errorMessage());
                log->logError(LogTag::reporting, std::string("reporting failed"), metadata, true);
            }
        }
    };
    try {
        // The task captures the queue and the logger by shared pointer, so it can outlive the
        // reporter.
        concurrency::spawn(executor_.value_or(concurrency::GlobalExecutor::executor()), std::move(send));
    } catch (...) {
        // Tells the queue that the worker it counted never started, then rethrows to report's
        // handler.
        queue_->workerNotStarted();
        throw;
    }
}

}  // namespace tvm
