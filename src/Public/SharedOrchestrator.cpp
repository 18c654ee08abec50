/*
 * Builds the shared orchestrator once, in a function-local static, and publishes its address for a
 * read that never builds.
 */
#include "Public/SharedOrchestrator.hpp"

#include "PrivateSide/Core/Composition/CompositionRoot.hpp"

#include <atomic>

namespace tvm {
namespace {
std::atomic<std::shared_ptr<CoreOrchestratorProtocol>*> built{nullptr};
}  // namespace

const std::shared_ptr<CoreOrchestratorProtocol>& sharedOrchestrator() {
    static auto* orchestrator = [] {
        auto* instance =
            new std::shared_ptr<CoreOrchestratorProtocol>(makeCoreOrchestrator());  // never destroyed
        // Release pairs with the acquire load below, so a reader that sees the pointer also sees
        // the fully built orchestrator.
        built.store(instance, std::memory_order_release);
        return instance;
    }();
    return *orchestrator;
}

std::shared_ptr<CoreOrchestratorProtocol> sharedOrchestratorIfBuilt() {
    auto* instance = built.load(std::memory_order_acquire);
    return instance ? *instance : nullptr;
}

}  // namespace tvm
