#include "platform/uikit/UIView.hpp"

#include <algorithm>

#include "platform/uikit/MainThreadChecker.hpp"
#include "platform/uikit/UIGestureRecognizer.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"

namespace uikit {

const objc::Class& UIView::classObject() {
    static const objc::Class& cls = objc::classNamed("UIView", UIResponder::classObject());
    return cls;
}

UIView::UIView(const objc::Class& objcClass, const CGRect& frame)
    : UIResponder(objcClass), layer_(std::make_shared<CALayer>()) {
    layer_->setFrame(frame);
}

UIView::~UIView() {
    // The subviews may outlive this view (someone else holds them): they must not point back at it.
    for (const auto& view : subviews_) view->superview_.reset();
    for (const auto& recognizer : gestureRecognizers_) recognizer->setView(nullptr);
}

CGColorRef UIView::tintColor() const {
    for (const UIView* v = this; v != nullptr;) {
        if (v->tintColor_) return v->tintColor_;
        const auto parent = v->superview_.lock();
        if (!parent) break;
        v = parent.get();
    }
    return CGColor::rgb(0.0, 122.0 / 255.0, 1.0, 1.0);  // the system blue
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) {
    insertSubview(view, subviews_.size());
}

void UIView::insertSubview(const std::shared_ptr<UIView>& view, std::size_t index) {
    checkMainThread("-[UIView insertSubview:atIndex:]");
    if (!view || view.get() == this || isDescendantOf(*view)) return;  // no cycles
    const auto keep = view;
    view->removeFromSuperview();
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->superview_ = std::static_pointer_cast<UIView>(shared_from_this());
    layer_->insertSublayer(view->layer_, index);
}

void UIView::removeFromSuperview() {
    checkMainThread("-[UIView removeFromSuperview]");
    const auto parent = superview_.lock();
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
    if (auto previous = recognizer->view(); previous && previous.get() != this) {
        previous->removeGestureRecognizer(recognizer);
    }
    if (std::ranges::find(gestureRecognizers_, recognizer) != gestureRecognizers_.end()) return;
    gestureRecognizers_.push_back(recognizer);
    recognizer->setView(std::static_pointer_cast<UIView>(shared_from_this()));
}

void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    checkMainThread("-[UIView removeGestureRecognizer:]");
    if (std::erase(gestureRecognizers_, recognizer) > 0) recognizer->setView(nullptr);
}

CGPoint UIView::originInWindow() const {
    // A point p of a view is p - bounds.origin + frame.origin in its superview, up to the top view (the
    // window), whose own coordinate space is the result.
    CGPoint origin{};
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
    const CGPoint to = view != nullptr ? view->originInWindow() : CGPoint{};
    return CGPoint{point.x + from.x - to.x, point.y + from.y - to.y};
}

std::shared_ptr<UIView> UIView::hitTest(CGPoint point) {
    if (isHidden() || !isUserInteractionEnabled() || alpha() < 0.01 || !pointInside(point)) return nullptr;
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        const auto& sub = *it;
        // The subview's frame is in this view's bounds space, where `point` is too.
        const CGRect frame = sub->frame();
        const CGRect subBounds = sub->bounds();
        const CGPoint inSub{point.x - frame.origin.x + subBounds.origin.x,
                            point.y - frame.origin.y + subBounds.origin.y};
        if (auto hit = sub->hitTest(inSub)) return hit;
    }
    return std::static_pointer_cast<UIView>(shared_from_this());
}

}  // namespace uikit
