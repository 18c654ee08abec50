/*
 * Runs a body at most once: the atomic exchange answers false only for the first caller, who
 * awaits the body; a null body still uses up that one run.
 */
#include "PrivateSide/AutoInit/OnceExecutor.hpp"

#include <utility>

namespace tvm {

OnceExecutor::OnceExecutor(Required<TovenmarkLogProtocol> logger) : logger_(std::move(logger)) {}

concurrency::Task<void> OnceExecutor::run(Body body) {
    if (hasBeenCalled_.exchange(true)) {
        logger_->logInfo(LogTag::lifecycle, "Auto-init called multiple times: ignoring subsequent calls.");
        co_return;
    }
    if (body) co_await body();
}

}  // namespace tvm
