#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/CALayer.hpp"
#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/NSLayoutConstraint.hpp"
#include "platform/uikit/UIResponder.hpp"

namespace uikit {

class UIGestureRecognizer;
class UIViewController;
class UIWindow;

/// What assistive technologies say an element is (bit set; the platform's raw values).
enum UIAccessibilityTraits : std::uint64_t {
    UIAccessibilityTraitNone = 0,
    UIAccessibilityTraitButton = 1ULL << 0,
    UIAccessibilityTraitLink = 1ULL << 1,
    UIAccessibilityTraitImage = 1ULL << 2,
    UIAccessibilityTraitSelected = 1ULL << 3,
    UIAccessibilityTraitStaticText = 1ULL << 6,
    UIAccessibilityTraitHeader = 1ULL << 16,
};

/// A size dimension a view has no natural value for (`intrinsicContentSize`).
inline constexpr CGFloat UIViewNoIntrinsicMetric = -1;

/// One call of `UIView::animate`, as recorded for tests.
struct UIViewAnimationRecord {
    double duration = 0;
    /// Whether view animations were enabled when it ran.
    bool animationsEnabled = true;
};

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

    /// Identifies the view to `viewWithTag`; 0 unless set.
    std::int64_t tag() const { return tag_; }
    void setTag(std::int64_t tag) { tag_ = tag; }
    /// This view when its tag is `tag`, else the first match of a depth-first search of its subviews
    /// (back to front), or null.
    std::shared_ptr<UIView> viewWithTag(std::int64_t tag);

    const std::optional<std::string>& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::optional<std::string> label) { accessibilityLabel_ = std::move(label); }
    const std::optional<std::string>& accessibilityHint() const { return accessibilityHint_; }
    void setAccessibilityHint(std::optional<std::string> hint) { accessibilityHint_ = std::move(hint); }
    std::uint64_t accessibilityTraits() const { return accessibilityTraits_; }
    void setAccessibilityTraits(std::uint64_t traits) { accessibilityTraits_ = traits; }
    /// Whether assistive technologies ignore the view's siblings (what lies behind a dialog).
    bool accessibilityViewIsModal() const { return accessibilityViewIsModal_; }
    void setAccessibilityViewIsModal(bool modal) { accessibilityViewIsModal_ = modal; }
    /// The elements a container exposes, in reading order; none (the default) means its subviews are
    /// read in their own order.
    const std::optional<std::vector<std::shared_ptr<objc::Object>>>& accessibilityElements() const {
        return accessibilityElements_;
    }
    void setAccessibilityElements(std::optional<std::vector<std::shared_ptr<objc::Object>>> elements) {
        accessibilityElements_ = std::move(elements);
    }

    /// `clipsToBounds` is the layer's `masksToBounds`.
    bool clipsToBounds() const { return layer_->masksToBounds; }
    void setClipsToBounds(bool clips) { layer_->masksToBounds = clips; }

    // Sizing and layout.

    /// The size the content needs, `UIViewNoIntrinsicMetric` for a dimension without one (a plain view
    /// has neither).
    virtual CGSize intrinsicContentSize() const { return {UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric}; }
    /// The size that best fits `size`; a plain view answers its current size.
    virtual CGSize sizeThatFits(CGSize size) const;
    /// Resizes the view (origin kept) to `sizeThatFits` of its current size.
    void sizeToFit();

    /// Whether the frame comes from the frame itself (true, the default) or from Auto Layout.
    bool translatesAutoresizingMaskIntoConstraints() const { return translatesAutoresizingMask_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates) {
        translatesAutoresizingMask_ = translates;
    }
    NSLayoutXAxisAnchor leadingAnchor();
    NSLayoutXAxisAnchor trailingAnchor();
    NSLayoutXAxisAnchor leftAnchor();
    NSLayoutXAxisAnchor rightAnchor();
    NSLayoutXAxisAnchor centerXAnchor();
    NSLayoutYAxisAnchor topAnchor();
    NSLayoutYAxisAnchor bottomAnchor();
    NSLayoutYAxisAnchor centerYAnchor();
    NSLayoutDimension widthAnchor();
    NSLayoutDimension heightAnchor();
    /// The active constraints installed on this view.
    const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints() const { return constraints_; }
    /// Lays out the whole tree this view is in now: the active constraints of every view of the tree are
    /// solved (see `NSLayoutConstraint`) and the frames of the views that use Auto Layout are set.
    void layoutIfNeeded();
    void setNeedsLayout() {}

    // Drawing.

    /// Asks for `draw` to run at the next display pass (`displayIfNeeded`).
    void setNeedsDisplay() { needsDisplay_ = true; }
    bool needsDisplay() const { return needsDisplay_; }
    /// The display pass: `draw(bounds)` of every view of this subtree that asked for it, front to back
    /// order of the tree (parents first).
    void displayIfNeeded();

    /// The action selector of `endEditing` (its argument, the sender, is ignored; it forces).
    static constexpr const char* endEditingSelector = "endEditing:";
    /// Ends editing in this view's subtree: the first responder inside it resigns. Answers whether one did.
    bool endEditing(bool force);

    // Animations (process-wide, main thread). They run at once: `animate` calls `animations` and then
    // `completion` with true before it returns, and records the call.

    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();
    static void animate(double duration, const std::function<void()>& animations,
                        const std::function<void(bool)>& completion = {});
    static std::vector<UIViewAnimationRecord> recordedAnimations();
    static void clearRecordedAnimations();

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
    /// Draws the view's content; nothing in a plain view.
    virtual void draw(CGRect /*rect*/) {}

private:
    friend class UIViewController;
    friend class NSLayoutConstraint;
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
    std::int64_t tag_ = 0;
    std::optional<std::string> accessibilityLabel_;
    std::optional<std::string> accessibilityHint_;
    std::uint64_t accessibilityTraits_ = UIAccessibilityTraitNone;
    bool accessibilityViewIsModal_ = false;
    std::optional<std::vector<std::shared_ptr<objc::Object>>> accessibilityElements_;
    bool translatesAutoresizingMask_ = true;
    std::vector<std::shared_ptr<NSLayoutConstraint>> constraints_;
    bool needsDisplay_ = false;
};

}  // namespace uikit
