#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/uikit/UIScene.hpp"
#include "platform/uikit/UIScreen.hpp"

namespace uikit {

class UIWindow;

/// A scene that shows windows. It keeps its windows alive; each window refers back to it weakly. At
/// most one of its windows is its key window.
class UIWindowScene : public UIScene {
public:
    UIWindowScene() = default;

    /// The scene's windows, in the order they joined it.
    std::vector<std::shared_ptr<UIWindow>> windows() const;
    /// The scene's key window, if any.
    std::shared_ptr<UIWindow> keyWindow() const;
    /// The screen the scene shows on (each scene has its own, so tests can size it).
    const std::shared_ptr<UIScreen>& screen() const { return screen_; }

private:
    friend class UIWindow;
    void attach(const std::shared_ptr<UIWindow>& window);
    void detach(const UIWindow* window);
    void setKeyWindow(const std::shared_ptr<UIWindow>& window);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<UIWindow>> windows_;
    std::weak_ptr<UIWindow> keyWindow_;
    const std::shared_ptr<UIScreen> screen_ = std::make_shared<UIScreen>();
};

}  // namespace uikit
