/*
 * Gives each view controller a lazily created view, a parent/child tree and a modal presentation
 * chain. Presenting and dismissing change links and views at once but run their appearance calls
 * and completions on a later main-loop turn, which a test switch can hold back and release.
 * Appearance calls go through the class's method table, whose registered entries record the
 * appeared_ flag; transition reads that flag to decide whether a swapped child hears viewDidAppear
 * and viewDidDisappear. The navigation, tab and split containers build on addChild and transition
 * and pass their own appearance calls down to the children they show.
 */
#include "platform/uikit/UIViewController.hpp"

#include <algorithm>
#include <any>
#include <deque>
#include <utility>

#include "platform/concurrency/MainLoop.hpp"
#include "platform/oslog/Logger.hpp"
#include "platform/uikit/MainThreadChecker.hpp"
#include "platform/uikit/UIView.hpp"
#include "platform/uikit/UIWindow.hpp"

namespace uikit {

namespace {

void dispatchAppearance(UIViewController& controller, const char* selector, bool animated) {
    // A method removed from the table (by a test) leaves nothing to run, as an unrecognised selector.
    (void)objc::sendFrom(UIViewController::classObject(), controller, selector, {animated});
}

const oslog::Logger& presentationLog() {
    // Leaked so it can still log while statics are being destroyed.
    static const auto* logger = new oslog::Logger("com.tovenmark.platform.uikit", "presentation");
    return *logger;
}

// The completion turns of transitions, and those the test switch keeps back. Main thread only.
struct TransitionTurns {
    bool hold = false;
    std::deque<std::function<void()>> held;
};

TransitionTurns& transitionTurns() {
    static auto* turns = new TransitionTurns();  // never destroyed: a kept-back turn may outlive main
    return *turns;
}

void completeLater(std::function<void()> turn) {
    auto& turns = transitionTurns();
    // Held turns wait in order until releaseHeldTransitions posts them; either way a turn never
    // runs on the caller's stack.
    if (turns.hold) {
        turns.held.push_back(std::move(turn));
    } else {
        concurrency::MainLoop::shared().post(std::move(turn));
    }
}

// Runs code of others (an appearance override, a caller's completion) at a completion turn: what it
// throws would otherwise leave the main loop's run through the host.
template <typename Body>
void callOut(Body&& body, const char* what) noexcept {
    // Marked noexcept and catches everything, so one throwing callback still lets the rest of the
    // turn run.
    try {
        std::forward<Body>(body)();
    } catch (...) {
        presentationLog().fault(std::string("An exception left ") + what + "; it was ignored.");
    }
}

}  // namespace

objc::Implementation UIViewController::appearanceRecorder(bool appeared) {
    // The platform's own appearance bookkeeping, reached through the method table.
    return [appeared](objc::Object& self, const objc::Arguments&) -> std::any {
        // Only this flag changes; transition reads it to decide whether children get appearance
        // calls.
        if (auto* controller = dynamic_cast<UIViewController*>(&self)) controller->appeared_ = appeared;
        return {};
    };
}

const objc::Class& UIViewController::classObject() {
    static const objc::Class& cls = []() -> const objc::Class& {
        objc::Class& created = objc::classNamed("UIViewController", UIResponder::classObject());
        // Registered once, so each controller's appearance call reaches appearanceRecorder unless
        // a test replaces the entry.
        created.addInstanceMethod(viewDidAppearSelector, appearanceRecorder(true));
        created.addInstanceMethod(viewDidDisappearSelector, appearanceRecorder(false));
        return created;
    }();
    return cls;
}

UIViewController::UIViewController(const objc::Class& objcClass) : UIResponder(objcClass) {}

UIViewController::~UIViewController() {
    // Children are not destroyed here, only unlinked, since others may hold them.
    for (const auto& child : children_) child->parent_.reset();
    // What this controller presented goes off screen with it, so no orphaned view keeps covering the
    // window and catching its taps.
    for (auto shown = presented_; shown; shown = shown->presented_) shown->removePresentedView();
}

std::shared_ptr<UIView> UIViewController::view() {
    checkMainThread("-[UIViewController view]");
    if (!view_) {
        // A loadView that answers null still yields a plain view with a zero frame.
        view_ = loadView();
        if (!view_) view_ = std::make_shared<UIView>();
        // Null when the controller is not held by a shared_ptr; the view's next responder then
        // skips it.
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
    // Needs a shared-owned self; a child that is this controller is refused.
    if (!child || !self || child == self) return;
    // Refuses a child that is this controller's parent or any ancestor above it.
    for (auto ancestor = self; ancestor; ancestor = ancestor->parent()) {
        if (ancestor == child) return;  // no cycles
    }
    // Keeps the child alive while removeFromParent erases it from its old parent's list, which may
    // be the only owner.
    const auto keep = child;
    // Also covers re-adding an existing child: it moves to the end, which makes it the navigation
    // top.
    child->removeFromParent();
    children_.push_back(child);
    child->parent_ = self;
}

void UIViewController::removeFromParent() {
    const auto parent = parent_.lock();
    parent_.reset();
    // Only the tree changes; the child's view stays where it is.
    if (parent) std::erase_if(parent->children_, [this](const auto& c) { return c.get() == this; });
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
    // Starts at the parent, so a navigation controller never answers itself.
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
    // A view in the tree hands on to its superview; otherwise the parent controller is next.
    if (view_) {
        if (auto superview = view_->superview()) return superview;
    }
    return parent_.lock();
}

// Presentation.

std::optional<std::string> UIViewController::refusalToPresent(const UIViewController* controller) const {
    // Checks run in order and the first that applies gives the only message; null means the
    // presentation may go ahead.
    const std::string& presenter = objcClass().name();
    if (controller == nullptr) return "Attempt to present a nil view controller on " + presenter + ".";
    const std::string& shown = controller->objcClass().name();
    const std::string attempt = "Attempt to present " + shown + " on " + presenter;
    if (presented_) {
        return attempt + " which is already presenting " + presented_->objcClass().name() + ".";
    }
    if (const auto other = controller->presenting_.lock()) {
        return attempt + ", but " + shown + " is already presented by " + other->objcClass().name() + ".";
    }
    if (controller == this) return attempt + ", which is the same controller.";
    // Walks up the chain that presents this controller, refusing a controller already shown
    // somewhere below it.
    for (auto above = presenting_.lock(); above; above = above->presenting_.lock()) {
        if (above.get() == controller) return attempt + ", which " + shown + " already presents.";
    }
    if (const auto parent = controller->parent()) {
        return attempt + ", but " + shown + " is a child of " + parent->objcClass().name() + ".";
    }
    if (beingPresented_ || beingDismissed_) return attempt + " while a presentation is in progress.";
    // present needs shared_from_this, so a controller not held by a shared_ptr is refused here
    // rather than throwing there.
    if (!weak_from_this().lock()) return attempt + ", which is not held by a shared_ptr.";
    return std::nullopt;
}

void UIViewController::removePresentedView() {
    const auto container = presentationContainer_.lock();
    presentationContainer_.reset();
    // Leaves the view alone if it has since been moved out of the window it was placed in.
    if (view_ && container && view_->superview() == container) view_->removeFromSuperview();
}

void UIViewController::present(std::shared_ptr<UIViewController> controller, bool animated,
                               std::function<void()> completion) noexcept {
    checkMainThread("-[UIViewController presentViewController:animated:completion:]");
    try {
        if (auto refusal = refusalToPresent(controller.get())) {
            presentationLog().error(*refusal);
            return;
        }
        const auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
        // Linked at once, so a second present is refused from now on, even before the completion
        // turn.
        presented_ = controller;
        controller->presenting_ = self;
        controller->beingPresented_ = true;
        callOut([&] { controller->viewWillAppear(animated); }, "viewWillAppear:");

        const auto ownView = viewIfLoaded();
        // Without a window the links are still made and the later turn still runs, but no view is
        // shown.
        if (const auto window = ownView ? ownView->window() : nullptr) {
            const auto shown = controller->view();
            // Covers the window and sits in front of everything in it, so it takes the taps.
            shown->setFrame(window->bounds());
            window->addSubview(shown);
            controller->presentationContainer_ = window;
            callOut([&] { controller->viewWillLayoutSubviews(); }, "viewWillLayoutSubviews");
        }
        // Both ends stay alive until the transition has completed, as the platform retains them.
        completeLater([self, controller, animated, completion = std::move(completion)] {
            callOut([&] { controller->viewDidAppear(animated); }, "viewDidAppear:");
            // Cleared only after viewDidAppear, so dismissing during that call is refused as in
            // progress.
            controller->beingPresented_ = false;
            if (completion) callOut(completion, "a presentation's completion");
        });
    } catch (...) {
        // Out of memory while linking or posting: the caller sees no exception, only a missing completion.
        presentationLog().fault("A presentation could not be started.");
    }
}

void UIViewController::dismiss(bool animated, std::function<void()> completion) noexcept {
    checkMainThread("-[UIViewController dismissViewControllerAnimated:completion:]");
    try {
        // A controller that presents something dismisses what it presents; otherwise it dismisses
        // itself through its presenter.
        const auto presenter =
            presented_ ? std::static_pointer_cast<UIViewController>(shared_from_this()) : presenting_.lock();
        if (!presenter) {
            // Nothing to dismiss, yet the completion still runs on a later turn.
            completeLater([completion = std::move(completion)] {
                if (completion) callOut(completion, "a dismissal's completion");
            });
            return;
        }
        // The dismissed controller first, then what it presents in turn: they all leave together.
        std::vector<std::shared_ptr<UIViewController>> leaving;
        // Example: A presents B which presents C; A.dismiss gives [B, C], and B.dismiss or
        // C.dismiss gives [C].
        for (auto shown = presenter->presented_; shown; shown = shown->presented_) leaving.push_back(shown);
        for (const auto& shown : leaving) {
            if (shown->beingPresented_ || shown->beingDismissed_) {
                presentationLog().error("Attempt to dismiss from view controller " +
                                        presenter->objcClass().name() +
                                        " while a presentation or dismiss is in progress.");
                // Refuses the whole dismissal without running the completion.
                return;
            }
        }
        for (const auto& shown : leaving) {
            // Views leave at once, while the presentation links stay until the later turn.
            shown->removePresentedView();
            shown->beingDismissed_ = true;
            // Only the first leaving controller can animate; every controller above it leaves
            // unanimated.
            shown->lastDismissalAnimated_ = shown == leaving.front() && animated;
        }
        completeLater(
            [presenter, leaving = std::move(leaving), animated, completion = std::move(completion)] {
                // Clears the presenter's link only if it still names the first leaving controller.
                if (presenter->presented_ == leaving.front()) presenter->presented_.reset();
                for (const auto& shown : leaving) {
                    shown->presenting_.reset();
                    shown->presented_.reset();
                }
                // Top-most first, as each disappears from over the next.
                for (auto it = leaving.rbegin(); it != leaving.rend(); ++it) {
                    const auto& shown = *it;
                    const bool shownAnimated = shown == leaving.front() && animated;
                    callOut([&] { shown->viewDidDisappear(shownAnimated); }, "viewDidDisappear:");
                    shown->beingDismissed_ = false;
                }
                if (completion) callOut(completion, "a dismissal's completion");
            });
    } catch (...) {
        presentationLog().fault("A dismissal could not be started.");
    }
}

void UIViewController::setHoldsTransitionCompletions(bool hold) {
    // Affects only turns started afterwards; turns already posted run as usual.
    transitionTurns().hold = hold;
}

bool UIViewController::holdsTransitionCompletions() {
    return transitionTurns().hold;
}

std::size_t UIViewController::releaseHeldTransitions() {
    // Empties the queue before posting, in order; holding stays on, so later turns are still kept
    // back.
    auto held = std::exchange(transitionTurns().held, {});
    for (auto& turn : held) concurrency::MainLoop::shared().post(std::move(turn));
    return held.size();
}

void UIViewController::transition(const std::shared_ptr<UIViewController>& previous,
                                  const std::shared_ptr<UIViewController>& child, bool animated) {
    // Loads this container's view if needed.
    const auto container = view();
    if (previous && previous != child) {
        // Only a view still inside this container is removed, so one moved elsewhere is left.
        if (auto old = previous->viewIfLoaded(); old && old->superview() == container)
            old->removeFromSuperview();
        // Appearance calls reach children only while this container has appeared.
        if (appeared_) previous->viewDidDisappear(animated);
    }
    if (child) {
        const auto shown = child->view();
        // The child's view fills the container and is added at the front.
        shown->setFrame(container->bounds());
        container->addSubview(shown);
        child->viewWillLayoutSubviews();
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
    // The root is pushed unanimated before the caller sees the controller.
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
    // addChild may refuse (a cycle, for one), so the views switch only when the controller really
    // became the top.
    if (topViewController() == controller) transition(previous, controller, animated);
}

std::shared_ptr<UIViewController> UINavigationController::popViewController(bool animated) {
    checkMainThread("-[UINavigationController popViewControllerAnimated:]");
    // The root stays: with fewer than two children, nothing is popped and null is answered.
    if (children().size() < 2) return nullptr;  // the root stays
    const auto popped = topViewController();
    popped->removeFromParent();
    // The new top is the controller below the popped one.
    transition(popped, topViewController(), animated);
    return popped;
}

void UINavigationController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // Only the top controller hears of appearance; the ones below it stay silent.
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
    // Always back to the first tab; an empty list leaves nothing selected, so the old view is
    // removed and none added.
    selectedIndex_ = 0;
    transition(previous, selectedViewController(), false);
}

std::shared_ptr<UIViewController> UITabBarController::selectedViewController() const {
    return selectedIndex_ < children().size() ? children()[selectedIndex_] : nullptr;
}

void UITabBarController::setSelectedIndex(std::size_t index) {
    checkMainThread("-[UITabBarController setSelectedIndex:]");
    // An out-of-range index or the current one changes nothing.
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
    // No transition runs, so the children's views are not placed in this view here.
    for (const auto& controller : controllers) addChild(controller);
}

void UISplitViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // Every child hears of appearance, unlike the navigation and tab containers, which forward
    // only to the one they show.
    for (const auto& child : children()) child->viewDidAppear(animated);
}

void UISplitViewController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    for (const auto& child : children()) child->viewDidDisappear(animated);
}

}  // namespace uikit
