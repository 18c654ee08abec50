#pragma once

#include <memory>

#include "platform/uikit/UIView.hpp"

namespace uikit {

class UIScrollView;

/// What a scroll view tells its delegate. Every method has a default that does nothing.
class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    /// The view that zooming scales; none (the default) means the content is not zoomed by the user.
    virtual std::shared_ptr<UIView> viewForZooming(UIScrollView& /*scrollView*/) { return nullptr; }
    /// The zoom scale changed.
    virtual void scrollViewDidZoom(UIScrollView& /*scrollView*/) {}
};

/// A view whose content scrolls and zooms. Headless: there is no content to scroll; the zoom scale,
/// the bounce settings and the delegate are plain state, and a pinch driver changes the scale the way
/// the user's fingers would. The delegate is held weakly, as on the platform. Main thread only.
class UIScrollView : public UIView {
public:
    static const objc::Class& classObject();

    UIScrollView() : UIScrollView(classObject()) {}

    std::shared_ptr<UIScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

    /// The size of the scrolled content (set by Auto Layout from constraints to the content's edges).
    CGSize contentSize() const { return contentSize_; }
    void setContentSize(CGSize size) { contentSize_ = size; }
    CGPoint contentOffset() const { return contentOffset_; }
    void setContentOffset(CGPoint offset) { contentOffset_ = offset; }

    CGFloat zoomScale() const { return zoomScale_; }
    /// Sets the scale (kept within the minimum and maximum) and tells the delegate when it changed.
    void setZoomScale(CGFloat scale, bool animated);
    /// Whether the last change of the scale was animated; none before the first change.
    std::optional<bool> lastZoomAnimated() const { return lastZoomAnimated_; }
    CGFloat minimumZoomScale() const { return minimumZoomScale_; }
    void setMinimumZoomScale(CGFloat scale) { minimumZoomScale_ = scale; }
    CGFloat maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(CGFloat scale) { maximumZoomScale_ = scale; }

    /// Whether the content bounces at its edges (true by default).
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    /// Whether it bounces vertically even when the content is shorter than the view.
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool bounces) { alwaysBounceVertical_ = bounces; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool bounces) { alwaysBounceHorizontal_ = bounces; }

    // Test driver.

    /// The user pinches to `scale`: the scale changes without animation and the delegate hears of it.
    void pinch(CGFloat scale);

protected:
    explicit UIScrollView(const objc::Class& objcClass, const CGRect& frame = {})
        : UIView(objcClass, frame) {}

private:
    std::weak_ptr<UIScrollViewDelegate> delegate_;
    CGSize contentSize_{};
    CGPoint contentOffset_{};
    CGFloat zoomScale_ = 1;
    CGFloat minimumZoomScale_ = 1;
    CGFloat maximumZoomScale_ = 5;
    std::optional<bool> lastZoomAnimated_;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
};

}  // namespace uikit
