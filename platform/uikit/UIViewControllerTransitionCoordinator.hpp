#pragma once

#include <functional>
#include <vector>

#include "platform/uikit/CGGeometry.hpp"

namespace uikit {

/// What a running size transition tells the blocks that joined it.
struct UIViewControllerTransitionCoordinatorContext {
    /// The size the views are moving to.
    CGSize targetSize{};
    bool isAnimated = true;
    bool isCancelled = false;
};

/// The coordinator of one size transition (`UIViewController::viewWillTransition`). Blocks join it with
/// `animateAlongsideTransition`; the window that drives the transition runs every alongside block, then
/// every completion block, in the order they joined, once the views have their new size. Main thread.
class UIViewControllerTransitionCoordinator {
public:
    using Block = std::function<void(const UIViewControllerTransitionCoordinatorContext&)>;

    explicit UIViewControllerTransitionCoordinator(UIViewControllerTransitionCoordinatorContext context)
        : context_(context) {}

    /// Either block may be empty. Answers true (the transition is animated and accepts blocks) until the
    /// transition has completed; a block given after that is dropped and false is answered.
    bool animateAlongsideTransition(Block animation, Block completion);

    const UIViewControllerTransitionCoordinatorContext& context() const { return context_; }

    /// Driver (the window): runs the alongside blocks, then the completion blocks; once only.
    void complete();

private:
    UIViewControllerTransitionCoordinatorContext context_;
    std::vector<Block> animations_;
    std::vector<Block> completions_;
    bool completed_ = false;
};

}  // namespace uikit
