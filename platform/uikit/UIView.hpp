#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/CALayer.hpp"
#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/UIResponder.hpp"

namespace uikit {

class UIGestureRecognizer;
class UIViewController;
class UIWindow;

/// A rectangle of the interface. The geometry lives in its layer, as on the platform: the frame is the
/// layer's frame, `center` its position, hiding and alpha its `isHidden` and `opacity`. Subviews are
/// kept alive by their superview and their layers are the superview layer's sublayers. Main thread only.
class UIView : public UIResponder {
public:
    static const objc::Class& classObject();

    UIView() : UIView(classObject()) {}
    explicit UIView(const CGRect& frame) : UIView(classObject(), frame) {}
    ~UIView() override;

    const std::shared_ptr<CALayer>& layer() const { return layer_; }

    CGRect frame() const { return layer_->frame(); }
    void setFrame(const CGRect& frame) { layer_->setFrame(frame); }
    CGRect bounds() const { return layer_->bounds; }
    void setBounds(const CGRect& bounds) { layer_->bounds = bounds; }
    CGPoint center() const { return layer_->position; }
    void setCenter(CGPoint center) { layer_->position = center; }
    bool isHidden() const { return layer_->isHidden; }
    void setHidden(bool hidden) { layer_->isHidden = hidden; }
    CGFloat alpha() const { return layer_->opacity; }
    void setAlpha(CGFloat alpha) { layer_->opacity = static_cast<float>(alpha); }
    CGColorRef backgroundColor() const { return layer_->backgroundColor; }
    void setBackgroundColor(CGColorRef color) { layer_->backgroundColor = std::move(color); }
    CGColorRef tintColor() const;
    void setTintColor(CGColorRef color) { tintColor_ = std::move(color); }

    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }

    const std::optional<std::string>& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::optional<std::string> identifier) {
        accessibilityIdentifier_ = std::move(identifier);
    }

    /// Whether assistive technologies treat the view as one element (they then read its descendants as
    /// part of it). False for every view unless set.
    bool isAccessibilityElement() const { return accessibilityElement_; }
    void setIsAccessibilityElement(bool element) { accessibilityElement_ = element; }

    /// Back to front.
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
    std::shared_ptr<UIView> superview() const { return superview_.lock(); }
    /// Moves `view` (out of its previous superview) to the front of this view's subviews.
    void addSubview(const std::shared_ptr<UIView>& view);
    void insertSubview(const std::shared_ptr<UIView>& view, std::size_t index);
    void removeFromSuperview();
    /// Whether this view is `view` or one of its descendants.
    bool isDescendantOf(const UIView& view) const;

    /// The window the view is in (a window is in itself), or null.
    virtual std::shared_ptr<UIWindow> window() const;

    /// The view controller whose root view this is, else the superview.
    std::shared_ptr<UIResponder> next() const override;

    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const {
        return gestureRecognizers_;
    }

    /// Converts a point of this view's coordinate space to `view`'s (null: the window's). Transforms are
    /// not applied; frames and bounds origins are.
    CGPoint convert(CGPoint point, const UIView* view) const;

    /// The deepest visible, interactive descendant (or this view) containing `point` (in this view's
    /// coordinates), front-most first; null when the point is outside.
    virtual std::shared_ptr<UIView> hitTest(CGPoint point);
    bool pointInside(CGPoint point) const { return bounds().contains(point); }

protected:
    explicit UIView(const objc::Class& objcClass, const CGRect& frame = {});

private:
    friend class UIViewController;
    /// This view's origin in window coordinates.
    CGPoint originInWindow() const;

    std::shared_ptr<CALayer> layer_;
    std::vector<std::shared_ptr<UIView>> subviews_;
    std::weak_ptr<UIView> superview_;
    std::weak_ptr<UIViewController> viewController_;  // set when this is a controller's root view
    std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers_;
    std::optional<std::string> accessibilityIdentifier_;
    CGColorRef tintColor_;
    bool userInteractionEnabled_ = true;
    bool accessibilityElement_ = false;
};

}  // namespace uikit
