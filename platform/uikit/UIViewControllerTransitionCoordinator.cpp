#include "platform/uikit/UIViewControllerTransitionCoordinator.hpp"

#include <utility>

namespace uikit {

bool UIViewControllerTransitionCoordinator::animateAlongsideTransition(Block animation, Block completion) {
    if (completed_) return false;
    if (animation) animations_.push_back(std::move(animation));
    if (completion) completions_.push_back(std::move(completion));
    return true;
}

void UIViewControllerTransitionCoordinator::complete() {
    if (completed_) return;
    completed_ = true;
    // A block may join another while they run: the lists are taken first.
    const auto animations = std::exchange(animations_, {});
    for (const auto& block : animations) block(context_);
    const auto completions = std::exchange(completions_, {});
    for (const auto& block : completions) block(context_);
}

}  // namespace uikit
