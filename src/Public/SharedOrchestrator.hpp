#pragma once

#include <memory>

#include "PrivateSide/Core/CoreOrchestrator.hpp"

namespace tvm {

/// The process-wide orchestrator, built by `makeCoreOrchestrator()` on first need; concurrent first
/// callers wait for the one build. Lives until the process ends.
const std::shared_ptr<CoreOrchestratorProtocol>& sharedOrchestrator();

/// The orchestrator when it has been built, without building it.
std::shared_ptr<CoreOrchestratorProtocol> sharedOrchestratorIfBuilt();

}  // namespace tvm
