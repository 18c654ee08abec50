/*
 * Implements the window at the root of a view tree: joining a window scene, key-window status, the
 * root view controller whose view fills it, and two drivers that simulate a tap and a size change.
 * The window holds its scene weakly while the scene's list keeps the window alive, so each scene
 * access locks the weak pointer first. Joining a scene, becoming key and adding the root's view
 * all need the window to be owned by a `std::shared_ptr`, because they hand out or check shared
 * ownership of it.
 */
#include "platform/uikit/UIWindow.hpp"

#include <utility>

#include "platform/uikit/MainThreadChecker.hpp"
#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UIEvent.hpp"
#include "platform/uikit/UIGestureRecognizer.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIViewControllerTransitionCoordinator.hpp"
#include "platform/uikit/UIWindowScene.hpp"

namespace uikit {

const objc::Class& UIWindow::classObject() {
    static const objc::Class& cls = objc::classNamed("UIWindow", UIView::classObject());
    return cls;
}

UIWindow::UIWindow(const objc::Class& objcClass, const CGRect& frame) : UIView(objcClass, frame) {
    // A new window starts hidden; `makeKeyAndVisible` is what shows it.
    setHidden(true);
}

std::shared_ptr<UIWindow> UIWindow::make(const std::shared_ptr<UIWindowScene>& scene) {
    // The window is built before it joins the scene because `setWindowScene` needs the
    // `shared_ptr` that owns it to exist already.
    auto window = std::make_shared<UIWindow>();
    window->setWindowScene(scene);
    return window;
}

std::shared_ptr<UIWindow> UIWindow::window() const {
    // `shared_from_this` yields a const `UIResponder` pointer, so constness is cast away and the
    // pointer is narrowed back to `UIWindow`.
    return std::static_pointer_cast<UIWindow>(std::const_pointer_cast<UIResponder>(shared_from_this()));
}

std::shared_ptr<UIWindowScene> UIWindow::windowScene() const {
    checkMainThread("-[UIWindow windowScene]");
    return scene_.lock();
}

void UIWindow::setWindowScene(const std::shared_ptr<UIWindowScene>& scene) {
    checkMainThread("-[UIWindow setWindowScene:]");
    const auto self = std::static_pointer_cast<UIWindow>(weak_from_this().lock());
    if (!self) return;  // not owned by a shared_ptr: nothing could keep it in a scene
    const auto previous = scene_.lock();
    // Setting the current scene again, null to null included, changes nothing.
    if (previous == scene) return;
    scene_ = scene;
    // `self` holds a strong reference for the rest of the call, so detaching may drop the previous
    // scene's reference without destroying the window mid-call.
    if (previous) previous->detach(this);
    if (scene) scene->attach(self);
}

bool UIWindow::isKeyWindow() const {
    checkMainThread("-[UIWindow isKeyWindow]");
    const auto scene = windowScene();
    // False without a scene or once the key window has been released.
    return scene && scene->keyWindow().get() == this;
}

void UIWindow::makeKey() {
    checkMainThread("-[UIWindow makeKeyWindow]");
    const auto self = std::static_pointer_cast<UIWindow>(weak_from_this().lock());
    const auto scene = windowScene();
    if (self && scene) scene->setKeyWindow(self);
}

void UIWindow::makeKeyAndVisible() {
    setHidden(false);
    makeKey();
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
    checkMainThread("-[UIWindow setRootViewController:]");
    // Setting the same controller again leaves its view in place rather than removing and
    // re-adding it.
    if (controller == rootViewController_) return;
    if (rootViewController_) {
        // `viewIfLoaded` avoids loading a view only to remove it, and a view moved out of this
        // window is left where it is.
        if (auto view = rootViewController_->viewIfLoaded(); view && view->superview().get() == this) {
            view->removeFromSuperview();
        }
    }
    rootViewController_ = std::move(controller);
    // Without shared ownership the controller is stored but its view is neither loaded nor added.
    if (rootViewController_ && weak_from_this().lock()) {
        const auto view = rootViewController_->view();
        view->setFrame(bounds());
        addSubview(view);
    }
}

std::shared_ptr<UIEvent> UIWindow::tap(CGPoint point, double timestamp) {
    checkMainThread("-[UIWindow sendEvent:]");
    const auto hit = hitTest(point);
    if (!hit) return nullptr;
    auto event = std::make_shared<UIEvent>(timestamp);

    // Every recognizer on the path from the touched view to the window sees the touch.
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers;
    // Recognizers are gathered from the hit view outward, innermost first; disabled ones are
    // skipped.
    for (auto view = hit; view; view = view->superview()) {
        for (const auto& recognizer : view->gestureRecognizers()) {
            if (recognizer->isEnabled()) recognizers.push_back(recognizer);
        }
    }
    const auto recognized = UIGestureRecognizer::deliverTap(recognizers, point, timestamp);

    bool cancelled = false;
    // One recognized recognizer with `cancelsTouchesInView` suppresses the control step; the event
    // is still returned.
    for (const auto& recognizer : recognized) cancelled = cancelled || recognizer->cancelsTouchesInView;
    if (cancelled) return event;
    // The walk stops at the nearest control whether or not it is enabled, so a disabled control
    // keeps an enabled ancestor from firing.
    for (auto view = hit; view; view = view->superview()) {
        if (auto control = std::dynamic_pointer_cast<UIControl>(view)) {
            if (control->isEnabled()) {
                control->touchDown(event);
                control->touchUpInside(event);
            }
            break;
        }
    }
    return event;
}

void UIWindow::transition(CGSize size) {
    checkMainThread("-[UIWindow _updateToInterfaceOrientation:]");
    std::vector<std::shared_ptr<UIViewController>> controllers;
    for (auto controller = rootViewController_; controller;
         controller = controller->presentedViewController()) {
        // The whole presented chain is collected before any callback, so each controller hears
        // `viewWillTransition` while the window still has its old frame.
        controllers.push_back(controller);
    }
    const auto coordinator = std::make_shared<UIViewControllerTransitionCoordinator>(
        UIViewControllerTransitionCoordinatorContext{size, true, false});
    for (const auto& controller : controllers) controller->viewWillTransition(size, coordinator);
    // The origin stays; only the size changes.
    setFrame(CGRect{frame().origin, size});
    for (const auto& controller : controllers) {
        // Only views that are direct subviews of this window are resized; unloaded views are not
        // loaded for it.
        if (const auto view = controller->viewIfLoaded(); view && view->superview().get() == this) {
            view->setFrame(bounds());
        }
    }
    // The coordinator's blocks run only after every frame has taken the new size.
    coordinator->complete();
}

}  // namespace uikit
