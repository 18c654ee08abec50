#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"

#include <utility>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Task.hpp"

namespace tvm {
namespace {
// Counts a report task as ended however it ends.
struct InFlightRelease {
    std::shared_ptr<std::atomic<std::size_t>> counter;
    ~InFlightRelease() { counter->fetch_sub(1); }
};
}  // namespace

BrevolaEventReporterImpl::BrevolaEventReporterImpl(std::shared_ptr<TovenmarkLogProtocol> logger)
    : logger_(std::move(logger)) {}

BrevolaEventReporterImpl::BrevolaEventReporterImpl(std::shared_ptr<TovenmarkLogProtocol> logger,
                                                   concurrency::Executor executor)
    : logger_(std::move(logger)), executor_(std::move(executor)) {}

std::shared_ptr<BrevolaEventReporterImpl> BrevolaEventReporterImpl::shared() {
    static const auto instance = std::make_shared<BrevolaEventReporterImpl>(TovenmarkLog::shared());
    return instance;
}

std::shared_ptr<TovenmarkLogProtocol> BrevolaEventReporterImpl::logger() const {
    return logger_;
}

std::shared_ptr<BrevolaEventReportingApiClient> BrevolaEventReporterImpl::apiClient() const {
    return apiClient_.withLock([](const auto& client) { return client; });
}

void BrevolaEventReporterImpl::setApiClient(std::shared_ptr<BrevolaEventReportingApiClient> client) {
    apiClient_.withLock([&](auto& slot) { slot = std::move(client); });
}

void BrevolaEventReporterImpl::report(const ReportingEvent& event) noexcept {
    try {
        auto client = apiClient();  // the slot's lock is released before anything else happens
        if (!client) {
            logger()->logError(LogTag::reporting, "Reporting failed: report called before initialize", {},
                               true);
            return;
        }
        if (inFlight_->fetch_add(1) >= maximumReportsInFlight) {
            inFlight_->fetch_sub(1);
            dropped_.fetch_add(1);
            logger()->logError(LogTag::reporting, "reporting failed",
                               {{"event", description(event)}, {"error", "too many reports in flight"}},
                               true);
            return;
        }
        auto send = [client = std::move(client), event, inFlight = inFlight_,
                     log = logger()]() -> concurrency::Task<void> {
            const InFlightRelease release{inFlight};
            std::vector<ReportingEvent> events;
            events.push_back(event);
            auto outcome = co_await client->report(std::move(events));
            if (!outcome) {
                LogMetadata metadata;
                metadata.emplace_back("event", description(event));
                metadata.emplace_back("error", outcome.error().errorMessage());
                log->logError(LogTag::reporting, std::string("reporting failed"), metadata, true);
            }
        };
        concurrency::spawn(executor_.value_or(concurrency::GlobalExecutor::executor()), std::move(send));
    } catch (...) {
        concurrency::reportFault("an interaction report could not be started");
    }
}

}  // namespace tvm
