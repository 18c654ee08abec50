#pragma once

#include <memory>

#include "platform/uikit/UIView.hpp"

namespace uikit {

class UIEvent;
class UIViewController;
class UIWindowScene;

/// A window of a window scene: the root of a view tree. Held by `std::shared_ptr` (its scene keeps it
/// alive); it refers to its scene weakly and keeps its root view controller alive, whose view fills it.
class UIWindow : public UIView {
public:
    static const objc::Class& classObject();

    /// A window that belongs to no scene yet (see `setWindowScene`).
    UIWindow() : UIWindow(classObject()) {}
    explicit UIWindow(const CGRect& frame) : UIWindow(classObject(), frame) {}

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

    std::shared_ptr<UIViewController> rootViewController() const { return rootViewController_; }
    /// Makes `controller` the root, its view filling the window in place of the previous root's view.
    void setRootViewController(std::shared_ptr<UIViewController> controller);

    std::shared_ptr<UIWindow> window() const override;

    /// Test and host driver: one finger taps `point` (window coordinates) at `timestamp` (seconds of
    /// system uptime). The gesture recognizers of the touched view and its ancestors see the touch first;
    /// unless one that recognizes cancels touches in the view, the nearest enabled control then sends
    /// its touch-up-inside actions with the touch's event. Answers the event (null when the point hits
    /// nothing).
    std::shared_ptr<UIEvent> tap(CGPoint point, double timestamp);

    /// Test and host driver: the window changes to `size` (a rotation or a resize). The root view
    /// controller and every controller presented from it in turn hear `viewWillTransition` with one
    /// coordinator; then the window and their views take the new size and the coordinator's blocks run.
    void transition(CGSize size);

protected:
    explicit UIWindow(const objc::Class& objcClass, const CGRect& frame = {});

private:
    std::weak_ptr<UIWindowScene> scene_;
    std::shared_ptr<UIViewController> rootViewController_;
};

}  // namespace uikit
