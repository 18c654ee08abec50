/*
 * Reads and writes a scene's activation state under the scene's mutex, reporting any call made off
 * the main thread before the lock is taken.
 */
#include "platform/uikit/UIScene.hpp"

#include "platform/uikit/MainThreadChecker.hpp"

namespace uikit {

UIScene::ActivationState UIScene::activationState() const {
    checkMainThread("-[UIScene activationState]");
    std::lock_guard lock(mutex_);
    return activationState_;
}

void UIScene::setActivationState(ActivationState state) {
    checkMainThread("-[UIScene setActivationState:]");
    std::lock_guard lock(mutex_);
    activationState_ = state;
}

}  // namespace uikit
