/*
 * Queues the steps that end a prompt until its presentation completes, and holds the two checks
 * made before presenting and dismissing.
 */
#include "PrivateSide/Actions/PromptTransition.hpp"

#include <utility>

#include "platform/uikit/UIView.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"

namespace tvm {

void PromptTransition::afterPresentation(std::function<void()> action) {
    // An empty action is dropped rather than queued.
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

bool PromptTransition::canPresentOver(const std::shared_ptr<uikit::UIViewController>& root) {
    if (!root || root->isBeingDismissed() || root->isBeingPresented()) return false;
    const auto view = root->view();
    return view && view->window() && !root->presentedViewController();
}

void PromptTransition::removeScreen(const std::shared_ptr<uikit::UIViewController>& screen, bool animated) {
    // A screen with no presenting controller is taken as already gone.
    if (!screen || screen->isBeingDismissed() || !screen->presentingViewController()) return;
    screen->dismiss(animated);
}

}  // namespace tvm
