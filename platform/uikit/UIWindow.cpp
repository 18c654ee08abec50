#include "platform/uikit/UIWindow.hpp"

#include <utility>

#include "platform/uikit/MainThreadChecker.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindowScene.hpp"

namespace uikit {

std::shared_ptr<UIWindow> UIWindow::make(const std::shared_ptr<UIWindowScene>& scene) {
    auto window = std::make_shared<UIWindow>();
    window->setWindowScene(scene);
    return window;
}

std::shared_ptr<UIWindowScene> UIWindow::windowScene() const {
    checkMainThread("-[UIWindow windowScene]");
    std::lock_guard lock(mutex_);
    return scene_.lock();
}

void UIWindow::setWindowScene(const std::shared_ptr<UIWindowScene>& scene) {
    checkMainThread("-[UIWindow setWindowScene:]");
    const auto self = weak_from_this().lock();
    if (!self) return;  // not owned by a shared_ptr: nothing could keep it in a scene
    std::shared_ptr<UIWindowScene> previous;
    {
        std::lock_guard lock(mutex_);
        previous = scene_.lock();
        if (previous == scene) return;
        scene_ = scene;
    }
    // Each scene's lock is taken on its own, never together with the window's.
    if (previous) previous->detach(this);
    if (scene) scene->attach(self);
}

bool UIWindow::isKeyWindow() const {
    checkMainThread("-[UIWindow isKeyWindow]");
    const auto scene = windowScene();
    return scene && scene->keyWindow().get() == this;
}

void UIWindow::makeKey() {
    checkMainThread("-[UIWindow makeKeyWindow]");
    const auto self = weak_from_this().lock();
    const auto scene = windowScene();
    if (self && scene) scene->setKeyWindow(self);
}

void UIWindow::makeKeyAndVisible() {
    setHidden(false);
    makeKey();
}

bool UIWindow::isHidden() const {
    checkMainThread("-[UIWindow isHidden]");
    std::lock_guard lock(mutex_);
    return hidden_;
}

void UIWindow::setHidden(bool hidden) {
    checkMainThread("-[UIWindow setHidden:]");
    std::lock_guard lock(mutex_);
    hidden_ = hidden;
}

std::shared_ptr<UIViewController> UIWindow::rootViewController() const {
    checkMainThread("-[UIWindow rootViewController]");
    std::lock_guard lock(mutex_);
    return rootViewController_;
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
    checkMainThread("-[UIWindow setRootViewController:]");
    std::shared_ptr<UIViewController> previous;  // released outside the lock
    std::lock_guard lock(mutex_);
    previous = std::exchange(rootViewController_, std::move(controller));
}

}  // namespace uikit
