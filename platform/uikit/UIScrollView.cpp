/*
 * Registers the scroll view class under the view class and changes the zoom scale, keeping it in
 * the zoom range; a pinch is simply an unanimated set.
 */
#include "platform/uikit/UIScrollView.hpp"

#include <algorithm>

#include "platform/uikit/MainThreadChecker.hpp"

namespace uikit {

const objc::Class& UIScrollView::classObject() {
    static const objc::Class& cls = objc::classNamed("UIScrollView", UIView::classObject());
    return cls;
}

void UIScrollView::setZoomScale(CGFloat scale, bool animated) {
    checkMainThread("-[UIScrollView setZoomScale:animated:]");
    // min and max order the bounds, so a minimum set above the maximum still gives a valid range:
    // minimum 4, maximum 2 and scale 10 give 4.
    const CGFloat clamped = std::clamp(scale, std::min(minimumZoomScale_, maximumZoomScale_),
                                       std::max(minimumZoomScale_, maximumZoomScale_));
    // An unchanged scale keeps lastZoomAnimated as it was, and the delegate hears nothing.
    if (clamped == zoomScale_) return;
    zoomScale_ = clamped;
    lastZoomAnimated_ = animated;
    if (auto delegate = delegate_.lock()) delegate->scrollViewDidZoom(*this);
}

void UIScrollView::pinch(CGFloat scale) {
    setZoomScale(scale, false);
}

}  // namespace uikit
