#include "platform/uikit/UIViewController.hpp"

#include <algorithm>
#include <any>

#include "platform/uikit/MainThreadChecker.hpp"
#include "platform/uikit/UIView.hpp"

namespace uikit {

namespace {

void dispatchAppearance(UIViewController& controller, const char* selector, bool animated) {
    // A method removed from the table (by a test) leaves nothing to run, as an unrecognised selector.
    (void)objc::sendFrom(UIViewController::classObject(), controller, selector, {animated});
}

}  // namespace

objc::Implementation UIViewController::appearanceRecorder(bool appeared) {
    // The platform's own appearance bookkeeping, reached through the method table.
    return [appeared](objc::Object& self, const objc::Arguments&) -> std::any {
        if (auto* controller = dynamic_cast<UIViewController*>(&self)) controller->appeared_ = appeared;
        return {};
    };
}

const objc::Class& UIViewController::classObject() {
    static const objc::Class& cls = []() -> const objc::Class& {
        objc::Class& created = objc::classNamed("UIViewController", UIResponder::classObject());
        created.addInstanceMethod(viewDidAppearSelector, appearanceRecorder(true));
        created.addInstanceMethod(viewDidDisappearSelector, appearanceRecorder(false));
        return created;
    }();
    return cls;
}

UIViewController::UIViewController(const objc::Class& objcClass) : UIResponder(objcClass) {}

UIViewController::~UIViewController() {
    for (const auto& child : children_) child->parent_.reset();
}

std::shared_ptr<UIView> UIViewController::view() {
    checkMainThread("-[UIViewController view]");
    if (!view_) {
        view_ = loadView();
        if (!view_) view_ = std::make_shared<UIView>();
        view_->viewController_ = std::static_pointer_cast<UIViewController>(weak_from_this().lock());
    }
    return view_;
}

std::shared_ptr<UIView> UIViewController::loadView() {
    return std::make_shared<UIView>(CGRect::make(0, 0, 390, 844));
}

void UIViewController::addChild(const std::shared_ptr<UIViewController>& child) {
    checkMainThread("-[UIViewController addChildViewController:]");
    const auto self = std::static_pointer_cast<UIViewController>(weak_from_this().lock());
    if (!child || !self || child == self) return;
    for (auto ancestor = self; ancestor; ancestor = ancestor->parent()) {
        if (ancestor == child) return;  // no cycles
    }
    const auto keep = child;
    child->removeFromParent();
    children_.push_back(child);
    child->parent_ = self;
}

void UIViewController::removeFromParent() {
    const auto parent = parent_.lock();
    parent_.reset();
    if (parent) std::erase_if(parent->children_, [this](const auto& c) { return c.get() == this; });
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
    for (auto ancestor = parent(); ancestor; ancestor = ancestor->parent()) {
        if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(ancestor)) return navigation;
    }
    return nullptr;
}

void UIViewController::viewDidAppear(bool animated) {
    checkMainThread("-[UIViewController viewDidAppear:]");
    dispatchAppearance(*this, viewDidAppearSelector, animated);
}

void UIViewController::viewDidDisappear(bool animated) {
    checkMainThread("-[UIViewController viewDidDisappear:]");
    dispatchAppearance(*this, viewDidDisappearSelector, animated);
}

std::shared_ptr<UIResponder> UIViewController::next() const {
    if (view_) {
        if (auto superview = view_->superview()) return superview;
    }
    return parent_.lock();
}

void UIViewController::transition(const std::shared_ptr<UIViewController>& previous,
                                  const std::shared_ptr<UIViewController>& child, bool animated) {
    const auto container = view();
    if (previous && previous != child) {
        if (auto old = previous->viewIfLoaded(); old && old->superview() == container)
            old->removeFromSuperview();
        if (appeared_) previous->viewDidDisappear(animated);
    }
    if (child) {
        const auto shown = child->view();
        shown->setFrame(container->bounds());
        container->addSubview(shown);
        if (appeared_) child->viewDidAppear(animated);
    }
}

// Navigation.

const objc::Class& UINavigationController::classObject() {
    static const objc::Class& cls =
        objc::classNamed("UINavigationController", UIViewController::classObject());
    return cls;
}

std::shared_ptr<UINavigationController> UINavigationController::make(std::shared_ptr<UIViewController> root) {
    auto navigation = std::make_shared<UINavigationController>();
    if (root) navigation->pushViewController(root, false);
    return navigation;
}

std::shared_ptr<UIViewController> UINavigationController::topViewController() const {
    return children().empty() ? nullptr : children().back();
}

void UINavigationController::pushViewController(const std::shared_ptr<UIViewController>& controller,
                                                bool animated) {
    checkMainThread("-[UINavigationController pushViewController:animated:]");
    if (!controller) return;
    const auto previous = topViewController();
    addChild(controller);
    if (topViewController() == controller) transition(previous, controller, animated);
}

std::shared_ptr<UIViewController> UINavigationController::popViewController(bool animated) {
    checkMainThread("-[UINavigationController popViewControllerAnimated:]");
    if (children().size() < 2) return nullptr;  // the root stays
    const auto popped = topViewController();
    popped->removeFromParent();
    transition(popped, topViewController(), animated);
    return popped;
}

void UINavigationController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    if (auto top = topViewController()) top->viewDidAppear(animated);
}

void UINavigationController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    if (auto top = topViewController()) top->viewDidDisappear(animated);
}

// Tabs.

const objc::Class& UITabBarController::classObject() {
    static const objc::Class& cls = objc::classNamed("UITabBarController", UIViewController::classObject());
    return cls;
}

void UITabBarController::setViewControllers(
    const std::vector<std::shared_ptr<UIViewController>>& controllers) {
    checkMainThread("-[UITabBarController setViewControllers:]");
    const auto previous = selectedViewController();
    while (!children().empty()) children().back()->removeFromParent();
    for (const auto& controller : controllers) addChild(controller);
    selectedIndex_ = 0;
    transition(previous, selectedViewController(), false);
}

std::shared_ptr<UIViewController> UITabBarController::selectedViewController() const {
    return selectedIndex_ < children().size() ? children()[selectedIndex_] : nullptr;
}

void UITabBarController::setSelectedIndex(std::size_t index) {
    checkMainThread("-[UITabBarController setSelectedIndex:]");
    if (index >= children().size() || index == selectedIndex_) return;
    const auto previous = selectedViewController();
    selectedIndex_ = index;
    transition(previous, selectedViewController(), false);
}

void UITabBarController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    if (auto selected = selectedViewController()) selected->viewDidAppear(animated);
}

void UITabBarController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    if (auto selected = selectedViewController()) selected->viewDidDisappear(animated);
}

// Split view.

const objc::Class& UISplitViewController::classObject() {
    static const objc::Class& cls =
        objc::classNamed("UISplitViewController", UIViewController::classObject());
    return cls;
}

void UISplitViewController::setViewControllers(
    const std::vector<std::shared_ptr<UIViewController>>& controllers) {
    checkMainThread("-[UISplitViewController setViewControllers:]");
    while (!children().empty()) children().back()->removeFromParent();
    for (const auto& controller : controllers) addChild(controller);
}

void UISplitViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    for (const auto& child : children()) child->viewDidAppear(animated);
}

void UISplitViewController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    for (const auto& child : children()) child->viewDidDisappear(animated);
}

}  // namespace uikit
