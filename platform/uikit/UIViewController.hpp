#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIResponder.hpp"

namespace uikit {

class UIView;
class UINavigationController;

/// The title and items a controller shows in a navigation bar.
class UINavigationItem {
public:
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }

private:
    static objc::Implementation appearanceRecorder(bool appeared);

    std::optional<std::string> title_;
};

/// The base of every screen's controller. Held by `std::shared_ptr`; back-references to it are weak.
///
/// A subclass names its runtime class, so the runtime reports it by that name:
/// `HomeController() : UIViewController(objc::classNamed("HomeController",
/// UIViewController::classObject()))`.
///
/// Appearance: whoever shows a controller calls `viewDidAppear` / `viewDidDisappear` on it (a virtual
/// call, like the platform's message to the instance). The base implementations dispatch through the
/// object runtime's method table ("viewDidAppear:", "viewDidDisappear:" of `UIViewController`), so an
/// exchanged implementation sees every controller that calls its base, and none that does not.
/// Main thread only.
class UIViewController : public UIResponder {
public:
    static constexpr const char* viewDidAppearSelector = "viewDidAppear:";
    static constexpr const char* viewDidDisappearSelector = "viewDidDisappear:";

    static const objc::Class& classObject();

    UIViewController() : UIViewController(classObject()) {}
    ~UIViewController() override;

    std::optional<std::string> title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    UINavigationItem& navigationItem() { return navigationItem_; }
    const UINavigationItem& navigationItem() const { return navigationItem_; }

    /// The root view, loaded (`loadView`) on first use.
    std::shared_ptr<UIView> view();
    std::shared_ptr<UIView> viewIfLoaded() const { return view_; }
    bool isViewLoaded() const { return view_ != nullptr; }

    /// Containment.
    std::shared_ptr<UIViewController> parent() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<UIViewController>>& children() const { return children_; }
    void addChild(const std::shared_ptr<UIViewController>& child);
    void removeFromParent();
    /// The nearest navigation controller among the ancestors.
    std::shared_ptr<UINavigationController> navigationController() const;

    virtual void viewDidAppear(bool animated);
    virtual void viewDidDisappear(bool animated);
    /// What the base implementations last recorded: whether the controller is on screen.
    bool isAppeared() const { return appeared_; }

    /// The root view's superview, else the parent controller.
    std::shared_ptr<UIResponder> next() const override;

protected:
    explicit UIViewController(const objc::Class& objcClass);
    /// Creates the root view; subclasses may build their own.
    virtual std::shared_ptr<UIView> loadView();

    /// Shows `child` in place of `previous` (either may be null): the disappearance first, then the
    /// appearance, when this controller itself is on screen.
    void transition(const std::shared_ptr<UIViewController>& previous,
                    const std::shared_ptr<UIViewController>& child, bool animated);

private:
    static objc::Implementation appearanceRecorder(bool appeared);

    std::optional<std::string> title_;
    UINavigationItem navigationItem_;
    std::shared_ptr<UIView> view_;
    std::weak_ptr<UIViewController> parent_;
    std::vector<std::shared_ptr<UIViewController>> children_;
    bool appeared_ = false;
};

/// A stack of controllers; the top one is on screen. Appearance passes to the top controller.
class UINavigationController : public UIViewController {
public:
    static const objc::Class& classObject();
    UINavigationController() : UINavigationController(classObject()) {}
    /// Must then be held by a shared_ptr before pushing (see `make`).
    static std::shared_ptr<UINavigationController> make(std::shared_ptr<UIViewController> root);

    std::vector<std::shared_ptr<UIViewController>> viewControllers() const { return children(); }
    std::shared_ptr<UIViewController> topViewController() const;
    void pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated);
    std::shared_ptr<UIViewController> popViewController(bool animated);

    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

protected:
    explicit UINavigationController(const objc::Class& objcClass) : UIViewController(objcClass) {}
};

/// Tabs of controllers; the selected one is on screen. Appearance passes to the selected controller.
class UITabBarController : public UIViewController {
public:
    static const objc::Class& classObject();
    UITabBarController() : UITabBarController(classObject()) {}

    void setViewControllers(const std::vector<std::shared_ptr<UIViewController>>& controllers);
    std::shared_ptr<UIViewController> selectedViewController() const;
    std::size_t selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(std::size_t index);

    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

protected:
    explicit UITabBarController(const objc::Class& objcClass) : UIViewController(objcClass) {}

private:
    std::size_t selectedIndex_ = 0;
};

/// A primary and a secondary controller side by side; both appear with it.
class UISplitViewController : public UIViewController {
public:
    static const objc::Class& classObject();
    UISplitViewController() : UISplitViewController(classObject()) {}

    void setViewControllers(const std::vector<std::shared_ptr<UIViewController>>& controllers);

    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

protected:
    explicit UISplitViewController(const objc::Class& objcClass) : UIViewController(objcClass) {}
};

}  // namespace uikit
