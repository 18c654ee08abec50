#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace uikit {
class UIViewController;
}  // namespace uikit

namespace tvm {

/// The presentation transition of one prompt's screen. The platform refuses a dismissal while a screen
/// is still being presented, so whatever ends a prompt (its end, a close, a cancellation) goes through
/// `afterPresentation`: during the transition it waits and runs when the presentation completes, after
/// the display has been reported; afterwards it runs at once. Main thread only.
class PromptTransition {
public:
    /// Runs `action` now when the presentation has completed, else when it completes, in order.
    void afterPresentation(std::function<void()> action);
    /// The presentation's completion, once the display is reported: runs what waited.
    void complete();

    /// Whether a prompt may be presented over `root` now: it is in a window, takes part in no transition
    /// and presents nothing. Presenting anyway would be refused, or show nothing, and must not be counted.
    static bool canPresentOver(const std::shared_ptr<uikit::UIViewController>& root);

    /// Takes `screen` off the screen unless it is already gone or going: a close on a prompt that has
    /// ended still removes what is left of it.
    static void removeScreen(const std::shared_ptr<uikit::UIViewController>& screen, bool animated);

private:
    bool complete_ = false;
    std::vector<std::function<void()>> waiting_;
};

}  // namespace tvm
