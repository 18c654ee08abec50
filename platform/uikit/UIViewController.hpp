#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/UIResponder.hpp"
#include "platform/uikit/UITraitCollection.hpp"

namespace uikit {

class UIView;
class UINavigationController;
class UIViewControllerTransitionCoordinator;

/// How a presented controller covers its presenter. Every style here leaves the presenter on screen
/// beneath, so the presenter receives no appearance messages when something is presented over it.
enum class UIModalPresentationStyle { automatic, overFullScreen, pageSheet, overCurrentContext };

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
/// Presentation: `present` links the two controllers at once (the presenter holds the presented
/// controller, which refers back weakly) and shows the presented controller's view, filling the
/// presenter's window, in front of everything in it; the transition completes on a later main-loop turn,
/// never inline: `viewDidAppear` reaches the presented controller, then the completion runs.
/// `dismiss` takes the view out of the window at once; the link stays (`presentedViewController`
/// still answers the leaving controller, and `isBeingDismissed` is true) until the dismissal completes
/// on a later turn: then the controllers are unlinked, the leaving one receives `viewDidDisappear`, and
/// the completion runs. A controller takes part in one transition at a time: a present or dismiss that
/// would start a second one is refused with one line in the log (subsystem
/// "com.tovenmark.platform.uikit", category "presentation"), and its completion is dropped, never called.
/// Neither `present` nor `dismiss` throws; an exception from an appearance method or a completion is
/// logged at the completion's turn and goes no further.
///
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

    /// Called by `present` on the presented controller before its view is shown; nothing in the base.
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool animated);
    virtual void viewDidDisappear(bool animated);
    /// The root view is about to change to `size` (the window is resized or rotated); blocks may join
    /// the transition through `coordinator`. Nothing in the base. Sent by `UIWindow::transition`.
    virtual void viewWillTransition(
        CGSize /*size*/, const std::shared_ptr<UIViewControllerTransitionCoordinator>& /*coordinator*/) {}
    /// What the base implementations last recorded: whether the controller is on screen.
    bool isAppeared() const { return appeared_; }

    /// The root view's superview, else the parent controller.
    std::shared_ptr<UIResponder> next() const override;

    // Presentation.

    /// Presents `controller` over this one (see the class comment). Refused, with one log line, no
    /// change and a completion that never runs, when this controller already presents one
    /// ("Attempt to present <class> on <class> which is already presenting <class>."), when
    /// `controller` is null, is already presented, is this controller or one that presents it, or is
    /// the child of another controller, when this controller is in a transition of its own, or when it
    /// is not held by a `std::shared_ptr`. When this controller's view is in no window, the link is
    /// made and the transition completes, but the view is shown nowhere.
    void present(std::shared_ptr<UIViewController> controller, bool animated,
                 std::function<void()> completion = {}) noexcept;
    /// Dismisses what this controller presents, else (when it presents nothing) forwards to its own
    /// presenter, which dismisses it. Controllers that the dismissed one presents in turn leave with it
    /// (without animation). With nothing to dismiss, the completion still runs, on a later turn. Refused
    /// with one log line, its completion dropped, while a controller that would leave is still being
    /// presented or is already being dismissed.
    void dismiss(bool animated, std::function<void()> completion = {}) noexcept;

    /// What this controller presents (also while that controller is being dismissed), or null.
    std::shared_ptr<UIViewController> presentedViewController() const { return presented_; }
    /// The controller that presents this one, or null.
    std::shared_ptr<UIViewController> presentingViewController() const { return presenting_.lock(); }
    /// From `present` until its completion turn (false inside the completion itself).
    bool isBeingPresented() const { return beingPresented_; }
    /// From `dismiss` until its completion turn (false inside the completion itself).
    bool isBeingDismissed() const { return beingDismissed_; }
    /// Whether this controller's last dismissal was animated; none before its first dismissal.
    std::optional<bool> lastDismissalAnimated() const { return lastDismissalAnimated_; }

    UIModalPresentationStyle modalPresentationStyle() const { return modalPresentationStyle_; }
    void setModalPresentationStyle(UIModalPresentationStyle style) { modalPresentationStyle_ = style; }
    /// Whether the user may not dismiss the controller interactively; recorded only.
    bool isModalInPresentation() const { return modalInPresentation_; }
    void setModalInPresentation(bool modal) { modalInPresentation_ = modal; }
    UIUserInterfaceStyle overrideUserInterfaceStyle() const { return overrideUserInterfaceStyle_; }
    void setOverrideUserInterfaceStyle(UIUserInterfaceStyle style) { overrideUserInterfaceStyle_ = style; }
    bool modalPresentationCapturesStatusBarAppearance() const { return capturesStatusBarAppearance_; }
    void setModalPresentationCapturesStatusBarAppearance(bool captures) {
        capturesStatusBarAppearance_ = captures;
    }

    /// Test switch, process-wide: while on, the completion turns of presentations and dismissals (the
    /// state changes that come with completing, the appearance message and the caller's completion) are
    /// kept back instead of posted. Turning it off releases nothing by itself.
    static void setHoldsTransitionCompletions(bool hold);
    static bool holdsTransitionCompletions();
    /// Posts the kept-back completion turns to the main loop, in the order they were kept; answers how
    /// many.
    static std::size_t releaseHeldTransitions();

protected:
    explicit UIViewController(const objc::Class& objcClass);
    /// Creates the root view; subclasses may build their own.
    virtual std::shared_ptr<UIView> loadView();
    /// Called when the platform has just given the root view a new frame (it is presented, or shown by
    /// a container), so a subclass can place its subviews.
    virtual void viewWillLayoutSubviews() {}

    /// Shows `child` in place of `previous` (either may be null): the disappearance first, then the
    /// appearance, when this controller itself is on screen.
    void transition(const std::shared_ptr<UIViewController>& previous,
                    const std::shared_ptr<UIViewController>& child, bool animated);

private:
    static objc::Implementation appearanceRecorder(bool appeared);

    std::optional<std::string> refusalToPresent(const UIViewController* controller) const;
    /// Takes the view out of the container it was presented in, if it is still there.
    void removePresentedView();

    std::optional<std::string> title_;
    UINavigationItem navigationItem_;
    std::shared_ptr<UIView> view_;
    std::weak_ptr<UIViewController> parent_;
    std::vector<std::shared_ptr<UIViewController>> children_;
    bool appeared_ = false;

    std::shared_ptr<UIViewController> presented_;
    std::weak_ptr<UIViewController> presenting_;
    std::weak_ptr<UIView> presentationContainer_;  // the window this controller's view was put in
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    std::optional<bool> lastDismissalAnimated_;
    UIModalPresentationStyle modalPresentationStyle_ = UIModalPresentationStyle::automatic;
    bool modalInPresentation_ = false;
    UIUserInterfaceStyle overrideUserInterfaceStyle_ = UIUserInterfaceStyle::unspecified;
    bool capturesStatusBarAppearance_ = false;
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
