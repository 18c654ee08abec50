/*
 * A reporter double that stores every event under a mutex, so events reported from other threads
 * can be read by the test. The readers copy the list under the lock, then map it to operations or
 * wire names. It has no API client: the getter answers null and the setter drops what it is given.
 */
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"
#include "PrivateSide/Reporting/ReportingEvent.hpp"

namespace tvmtest {

/// The interaction reporter, keeping every event it is handed, from any thread.
class RecordingInteractionReporter final : public tvm::BrevolaEventReporter {
public:
    std::shared_ptr<tvm::BrevolaEventReportingApiClient> apiClient() const override { return nullptr; }
    void setApiClient(std::shared_ptr<tvm::BrevolaEventReportingApiClient>) override {}
    void report(const tvm::ReportingEvent& event) noexcept override {
        // The lock is needed because `report` may be called from any thread while the test reads.
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    std::vector<tvm::ReportingEvent> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<tvm::OperationCategory> operations() const {
        std::vector<tvm::OperationCategory> out;
        // `events()` copies under the lock and this loop runs without it, so an event reported
        // meanwhile shows only in a later call.
        for (const auto& event : events()) out.push_back(event.operation);
        return out;
    }
    /// The operations by their wire names ("display", "engage", ...).
    std::vector<std::string> operationNames() const {
        std::vector<std::string> out;
        for (const auto& event : events()) out.emplace_back(tvm::toRaw(event.operation));
        return out;
    }

private:
    // `mutable` lets the const readers lock.
    mutable std::mutex mutex_;
    std::vector<tvm::ReportingEvent> events_;
};

}  // namespace tvmtest
