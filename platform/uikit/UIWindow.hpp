#pragma once

#include <memory>
#include <mutex>

namespace uikit {

class UIViewController;
class UIWindowScene;

/// A window of a window scene. Held by `std::shared_ptr` (its scene keeps it alive); it refers to its
/// scene weakly and keeps its root view controller alive.
class UIWindow : public std::enable_shared_from_this<UIWindow> {
public:
    /// A window that belongs to no scene yet (see `setWindowScene`).
    UIWindow() = default;
    virtual ~UIWindow() = default;
    UIWindow(const UIWindow&) = delete;
    UIWindow& operator=(const UIWindow&) = delete;

    /// A new window that has joined `scene`.
    static std::shared_ptr<UIWindow> make(const std::shared_ptr<UIWindowScene>& scene);

    std::shared_ptr<UIWindowScene> windowScene() const;
    /// Moves the window to `scene` (null: out of every scene). The window must be held by a
    /// `std::shared_ptr`.
    void setWindowScene(const std::shared_ptr<UIWindowScene>& scene);

    /// Whether the window is its scene's key window.
    bool isKeyWindow() const;
    /// Makes the window its scene's key window, in place of the previous one. Without a scene it stays
    /// an ordinary window.
    void makeKey();
    void makeKeyAndVisible();

    bool isHidden() const;
    void setHidden(bool hidden);

    std::shared_ptr<UIViewController> rootViewController() const;
    void setRootViewController(std::shared_ptr<UIViewController> controller);

private:
    mutable std::mutex mutex_;
    std::weak_ptr<UIWindowScene> scene_;
    std::shared_ptr<UIViewController> rootViewController_;
    bool hidden_ = true;
};

}  // namespace uikit
