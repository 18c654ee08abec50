/*
 * Implements the view tree: each view owns its subviews and keeps a weak link to its superview,
 * and every insert or removal mirrors the change in the layer tree, where frame, bounds and
 * visibility live. Tree walks up the superview links answer tint colour, descendant checks, window
 * origin and point conversion, while walks down answer tags, drawing and hit testing. Animation
 * switches and call records are process-wide state behind one mutex; every other entry point
 * expects the main thread and checks it.
 */
#include "platform/uikit/UIView.hpp"

#include <algorithm>
#include <any>
#include <mutex>

#include "platform/uikit/MainThreadChecker.hpp"
#include "platform/uikit/UIGestureRecognizer.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"

namespace uikit {

const objc::Class& UIView::classObject() {
    // Built once, on first use, by the function-local static initialiser; later calls reuse the
    // same class object.
    static const objc::Class& cls = []() -> const objc::Class& {
        objc::Class& created = objc::classNamed("UIView", UIResponder::classObject());
        // So a gesture recognizer or control can have a view end editing as its action.
        created.addInstanceMethod(endEditingSelector,
                                  [](objc::Object& self, const objc::Arguments&) -> std::any {
                                      // A receiver that is not a view answers false rather than
                                      // failing.
                                      auto* view = dynamic_cast<UIView*>(&self);
                                      return view != nullptr && view->endEditing(true);
                                  });
        return created;
    }();
    return cls;
}

UIView::UIView(const objc::Class& objcClass, const CGRect& frame)
    : UIResponder(objcClass), layer_(std::make_shared<CALayer>()) {
    // The geometry is stored only in the layer; the view keeps no copy of the frame.
    layer_->setFrame(frame);
}

// Clears the back links of subviews and gesture recognizers, since either may be held elsewhere
// and outlive this view.
UIView::~UIView() {
    // The subviews may outlive this view (someone else holds them): they must not point back at it.
    for (const auto& view : subviews_) view->superview_.reset();
    for (const auto& recognizer : gestureRecognizers_) recognizer->setView(nullptr);
}

CGColorRef UIView::tintColor() const {
    // The nearest view up the superview chain, starting with this one, that has its own tint
    // colour decides the result.
    for (const UIView* v = this; v != nullptr;) {
        if (v->tintColor_) return v->tintColor_;
        const auto parent = v->superview_.lock();
        if (!parent) break;
        v = parent.get();
    }
    // Reached when no view up to the top has a tint colour set.
    return CGColor::rgb(0.0, 122.0 / 255.0, 1.0, 1.0);  // the system blue
}

// Depth-first pre-order search. Since tags default to 0, asking for tag 0 answers this view unless
// its tag was changed.
std::shared_ptr<UIView> UIView::viewWithTag(std::int64_t tag) {
    if (tag_ == tag) return std::static_pointer_cast<UIView>(shared_from_this());
    for (const auto& sub : subviews_) {
        if (auto found = sub->viewWithTag(tag)) return found;
    }
    return nullptr;
}

CGSize UIView::sizeThatFits(CGSize /*size*/) const {
    return bounds().size;
}

void UIView::sizeToFit() {
    const CGRect current = frame();
    // A plain view answers its own size here, so only subclasses that override sizeThatFits change
    // the frame.
    const CGSize fitted = sizeThatFits(current.size);
    setFrame(CGRect{current.origin, fitted});
}

void UIView::displayIfNeeded() {
    checkMainThread("-[UIView displayIfNeeded]");
    if (needsDisplay_) {
        // Cleared before drawing, so a draw that calls setNeedsDisplay again is kept for the next
        // pass instead of being lost.
        needsDisplay_ = false;
        draw(bounds());
    }
    // Iterates a copy, so a draw that adds or removes subviews does not invalidate the loop.
    const auto children = subviews_;  // drawing may change the tree
    for (const auto& sub : children) sub->displayIfNeeded();
}

bool UIView::endEditing(bool /*force*/) {
    checkMainThread("-[UIView endEditing:]");
    // Only a first responder that is a view inside this subtree (this view included) is asked to
    // resign; any other answers false.
    const auto responder = UIResponder::currentFirstResponder();
    const auto view = std::dynamic_pointer_cast<UIView>(responder);
    if (!view || !view->isDescendantOf(*this)) return false;
    return view->resignFirstResponder();
}

namespace {

struct AnimationState {
    std::mutex mutex;
    bool enabled = true;
    std::vector<UIViewAnimationRecord> records;
};

AnimationState& animationState() {
    // Leaked on purpose so calls made while statics are being destroyed still find the state.
    static auto* state = new AnimationState();  // never destroyed
    return *state;
}

// Recorded calls are kept for tests; a long-running host must not grow them for ever.
constexpr std::size_t kMaximumAnimationRecords = 256;

}  // namespace

void UIView::setAnimationsEnabled(bool enabled) {
    auto& state = animationState();
    std::lock_guard lock(state.mutex);
    state.enabled = enabled;
}

bool UIView::areAnimationsEnabled() {
    auto& state = animationState();
    std::lock_guard lock(state.mutex);
    return state.enabled;
}

void UIView::animate(double duration, const std::function<void()>& animations,
                     const std::function<void(bool)>& completion) {
    checkMainThread("+[UIView animateWithDuration:animations:completion:]");
    {
        auto& state = animationState();
        std::lock_guard lock(state.mutex);
        // Keeps the newest 256 calls: the 257th call drops the oldest record before adding its
        // own.
        if (state.records.size() >= kMaximumAnimationRecords) state.records.erase(state.records.begin());
        state.records.push_back(UIViewAnimationRecord{duration, state.enabled});
    }
    // Runs whether or not animations are enabled; the flag is only recorded.
    if (animations) animations();
    if (completion) completion(true);
}

std::vector<UIViewAnimationRecord> UIView::recordedAnimations() {
    auto& state = animationState();
    std::lock_guard lock(state.mutex);
    return state.records;
}

void UIView::clearRecordedAnimations() {
    auto& state = animationState();
    std::lock_guard lock(state.mutex);
    state.records.clear();
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) {
    insertSubview(view, subviews_.size());
}

void UIView::insertSubview(const std::shared_ptr<UIView>& view, std::size_t index) {
    checkMainThread("-[UIView insertSubview:atIndex:]");
    // Refuses null, the view itself and any ancestor, which would make the tree a cycle.
    if (!view || view.get() == this || isDescendantOf(*view)) return;  // no cycles
    // Keeps the view alive while it is erased from its old superview, where the reference may be
    // the only owner or an element of that list.
    const auto keep = view;
    view->removeFromSuperview();
    // Clamped after removal: re-adding the last of three subviews at index 3 lands at index 2, the
    // front.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->superview_ = std::static_pointer_cast<UIView>(shared_from_this());
    layer_->insertSublayer(view->layer_, index);
}

void UIView::removeFromSuperview() {
    checkMainThread("-[UIView removeFromSuperview]");
    const auto parent = superview_.lock();
    // Unlinked before the erase, so the parent list and the back link never disagree.
    superview_.reset();
    layer_->removeFromSuperlayer();
    if (parent) std::erase_if(parent->subviews_, [this](const auto& view) { return view.get() == this; });
}

bool UIView::isDescendantOf(const UIView& view) const {
    for (const UIView* v = this; v != nullptr;) {
        if (v == &view) return true;
        const auto parent = v->superview_.lock();
        if (!parent) return false;
        v = parent.get();
    }
    return false;
}

std::shared_ptr<UIWindow> UIView::window() const {
    const auto parent = superview_.lock();
    return parent ? parent->window() : nullptr;
}

std::shared_ptr<UIResponder> UIView::next() const {
    if (auto controller = viewController_.lock()) return controller;
    return superview_.lock();
}

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    checkMainThread("-[UIView addGestureRecognizer:]");
    if (!recognizer) return;
    // Moves the recognizer from another view first; one on this view already is left in place, so
    // duplicates never arise.
    if (auto previous = recognizer->view(); previous && previous.get() != this) {
        previous->removeGestureRecognizer(recognizer);
    }
    if (std::ranges::find(gestureRecognizers_, recognizer) != gestureRecognizers_.end()) return;
    gestureRecognizers_.push_back(recognizer);
    recognizer->setView(std::static_pointer_cast<UIView>(shared_from_this()));
}

void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    checkMainThread("-[UIView removeGestureRecognizer:]");
    // Only a recognizer that was attached here loses its view, so one attached elsewhere keeps its
    // link.
    if (std::erase(gestureRecognizers_, recognizer) > 0) recognizer->setView(nullptr);
}

CGPoint UIView::originInWindow() const {
    // A point p of a view is p - bounds.origin + frame.origin in its superview, up to the top view (the
    // window), whose own coordinate space is the result.
    CGPoint origin{};
    // Example: a view at frame origin (10, 20) with bounds origin (0, 5) inside a top view adds
    // (10, 15); the top view adds nothing.
    for (const UIView* v = this; v != nullptr;) {
        const auto parent = v->superview_.lock();
        if (!parent) break;
        const CGRect frame = v->frame();
        const CGRect ownBounds = v->bounds();
        origin.x += frame.origin.x - ownBounds.origin.x;
        origin.y += frame.origin.y - ownBounds.origin.y;
        v = parent.get();
    }
    return origin;
}

CGPoint UIView::convert(CGPoint point, const UIView* view) const {
    const CGPoint from = originInWindow();
    // Both origins are measured up to each view's top view, so a null target gives window
    // coordinates.
    const CGPoint to = view != nullptr ? view->originInWindow() : CGPoint{};
    return CGPoint{point.x + from.x - to.x, point.y + from.y - to.y};
}

std::shared_ptr<UIView> UIView::hitTest(CGPoint point) {
    // Views that are hidden, not interactive or nearly transparent (alpha below 0.01) are skipped
    // along with their whole subtree.
    if (isHidden() || !isUserInteractionEnabled() || alpha() < 0.01 || !pointInside(point)) return nullptr;
    // Reverse order, so the front-most subview gets the first chance at the point.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        const auto& sub = *it;
        // The subview's frame is in this view's bounds space, where `point` is too.
        const CGRect frame = sub->frame();
        const CGRect subBounds = sub->bounds();
        // Example: frame origin (10, 20), bounds origin (0, 5) and point (15, 30) give (5, 15) in
        // the subview.
        const CGPoint inSub{point.x - frame.origin.x + subBounds.origin.x,
                            point.y - frame.origin.y + subBounds.origin.y};
        if (auto hit = sub->hitTest(inSub)) return hit;
    }
    // No subview took the point, so this view is the deepest hit.
    return std::static_pointer_cast<UIView>(shared_from_this());
}

}  // namespace uikit
