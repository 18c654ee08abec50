/*
 * Keeps a scene's window list and weak key-window reference under one mutex; `UIWindow` alone, as
 * friend, calls `attach`, `detach` and `setKeyWindow` while it updates its own side.
 */
#include "platform/uikit/UIWindowScene.hpp"

#include <algorithm>

#include "platform/uikit/MainThreadChecker.hpp"
#include "platform/uikit/UIWindow.hpp"

namespace uikit {

std::vector<std::shared_ptr<UIWindow>> UIWindowScene::windows() const {
    checkMainThread("-[UIWindowScene windows]");
    std::lock_guard lock(mutex_);
    // A copy, so callers can iterate while windows join or leave.
    return windows_;
}

std::shared_ptr<UIWindow> UIWindowScene::keyWindow() const {
    checkMainThread("-[UIWindowScene keyWindow]");
    std::lock_guard lock(mutex_);
    return keyWindow_.lock();
}

void UIWindowScene::attach(const std::shared_ptr<UIWindow>& window) {
    std::lock_guard lock(mutex_);
    // A second attach of the same window is ignored, which keeps the join order.
    if (std::ranges::find(windows_, window) == windows_.end()) windows_.push_back(window);
}

void UIWindowScene::detach(const UIWindow* window) {
    // The window's last owner may be this list: release it only after the lock is gone.
    std::shared_ptr<UIWindow> released;
    std::lock_guard lock(mutex_);
    const auto found = std::ranges::find_if(windows_, [window](const auto& w) { return w.get() == window; });
    if (found != windows_.end()) {
        released = std::move(*found);
        windows_.erase(found);
    }
    // The key reference is cleared when it names the detached window, even if that window was
    // never in the list.
    if (keyWindow_.lock().get() == window) keyWindow_.reset();
}

void UIWindowScene::setKeyWindow(const std::shared_ptr<UIWindow>& window) {
    std::lock_guard lock(mutex_);
    keyWindow_ = window;
}

}  // namespace uikit
