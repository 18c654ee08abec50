#pragma once

#include <memory>
#include <string_view>
#include <typeindex>

#include "PrivateSide/Common/Logger/RemoteErrorLogging.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Kelvo/Detection/TimelineEventDetector.hpp"
#include "PrivateSide/Kelvo/Orchestrator/Orchestrator.hpp"

namespace tvm {

/// The entry point of session replay. The recorder behind it is not part of the framework: the shared
/// instance never gets an orchestrator, so its record guard always answers that recording is not
/// initialised.
class TovenmarkSR {
public:
    static constexpr std::string_view notInitializedMessage = "Can't record any events. Not initialized.";
    static constexpr std::string_view sessionNotStartedMessage =
        "Can't record any events. Session not started.";

    /// The one instance, created on first use (its lifecycle line then goes to the shared logger) and
    /// never released; it keeps the process-wide remote error log.
    static std::shared_ptr<TovenmarkSR> shared();

    /// Writes the lifecycle line ("Succesfully initialized: TovenmarkSR", at debug level only).
    TovenmarkSR(std::shared_ptr<TovenmarkLogProtocol> logger,
                std::shared_ptr<RemoteErrorLogging> remoteLogger,
                std::shared_ptr<Orchestrator> orchestrator = nullptr);
    /// Writes "Succesfully deinitialized: TovenmarkSR" at debug level.
    ~TovenmarkSR();
    TovenmarkSR(const TovenmarkSR&) = delete;
    TovenmarkSR& operator=(const TovenmarkSR&) = delete;

    /// The record guard: without an orchestrator, the error "Can't record any events. Not initialized."
    /// (tag SIGNAL, remote forwarding asked); with one whose session is stopped, "Can't record any
    /// events. Session not started."; otherwise nothing. Never fails.
    void checkCanRecord() const noexcept;

    const std::shared_ptr<Orchestrator>& orchestrator() const { return orchestrator_; }
    std::type_index orchestratorClass() const { return orchestratorClass_; }
    const std::shared_ptr<TimelineEventDetector>& timelineEventDetector() const {
        return timelineEventDetector_;
    }
    std::type_index timelineEventDetectorClass() const { return timelineEventDetectorClass_; }
    const std::shared_ptr<RemoteErrorLogging>& remoteLogger() const { return remoteLogger_; }

private:
    std::shared_ptr<Orchestrator> orchestrator_;
    std::type_index orchestratorClass_ = typeid(Orchestrator);
    std::shared_ptr<TimelineEventDetector> timelineEventDetector_;
    std::type_index timelineEventDetectorClass_ = typeid(TimelineEventDetector);
    std::shared_ptr<RemoteErrorLogging> remoteLogger_;  // kept, never called
    std::shared_ptr<TovenmarkLogProtocol> logger_;
};

}  // namespace tvm
