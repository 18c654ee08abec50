/*
 * Implements the session replay entry point's lifecycle logging and its record guard. The guard
 * only logs errors; it never blocks recording and never throws.
 */
#include "PrivateSide/Kelvo/LegacyPublicSide/TovenmarkSR.hpp"

#include <variant>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/RemoteLog/RemoteLog.hpp"

namespace tvm {

TovenmarkSR::TovenmarkSR(std::shared_ptr<TovenmarkLogProtocol> logger,
                         std::shared_ptr<RemoteErrorLogging> remoteLogger,
                         std::shared_ptr<Orchestrator> orchestrator)
    : orchestrator_(std::move(orchestrator)),
      remoteLogger_(std::move(remoteLogger)),
      logger_(std::move(logger)) {
    // false marks creation; the destructor passes true for teardown.
    logger_->logLifecycle(false, __FILE__);
}

TovenmarkSR::~TovenmarkSR() {
    logger_->logLifecycle(true, __FILE__);
}

void TovenmarkSR::checkCanRecord() const noexcept {
    // Either a missing orchestrator or a missing session state holder produces the not-initialised
    // message.
    if (!orchestrator_ || !orchestrator_->sessionStateHolder()) {
        logger_->logError(LogTag::signal, notInitializedMessage, {}, true);
        return;
    }
    try {
        const auto state = orchestrator_->sessionStateHolder()->state();
        // Only the Stopped alternative logs an error; any other state passes silently.
        if (std::holds_alternative<SessionState::Stopped>(state.value))
            logger_->logError(LogTag::signal, sessionNotStartedMessage, {}, true);
    } catch (...) {
        // Copying the state can only fail for want of memory; the guard then reports nothing.
    }
}

}  // namespace tvm
