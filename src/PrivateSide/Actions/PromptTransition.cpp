#include "PrivateSide/Actions/PromptTransition.hpp"

#include <utility>

#include "platform/uikit/UIViewController.hpp"

namespace tvm {

void PromptTransition::afterPresentation(std::function<void()> action) {
    if (!action) return;
    if (complete_) {
        action();
        return;
    }
    waiting_.push_back(std::move(action));
}

void PromptTransition::complete() {
    complete_ = true;
    // An action may ask for more; it then runs at once.
    auto waiting = std::exchange(waiting_, {});
    for (auto& action : waiting) action();
}

void PromptTransition::removeScreen(const std::shared_ptr<uikit::UIViewController>& screen, bool animated) {
    if (!screen || screen->isBeingDismissed() || !screen->presentingViewController()) return;
    screen->dismiss(animated);
}

}  // namespace tvm
