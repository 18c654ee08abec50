#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/objc/Object.hpp"
#include "platform/uikit/CGGeometry.hpp"

namespace uikit {

class UIGestureRecognizer;
class UIView;

enum class UIGestureRecognizerState { possible, began, changed, ended, cancelled, failed };

/// Answers the questions a recognizer asks about its gestures. Held weakly by the recognizer.
class UIGestureRecognizerDelegate {
public:
    virtual ~UIGestureRecognizerDelegate() = default;
    /// Whether `recognizer` may recognize at the same touch as `other`. Either delegate answering yes is
    /// enough. Default: no.
    virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWith(UIGestureRecognizer& recognizer,
                                                                    UIGestureRecognizer& other) {
        (void)recognizer;
        (void)other;
        return false;
    }
};

/// Recognizes a gesture in the touches of its view (and the view's descendants) and then sends its
/// action messages to its targets (held weakly), with itself as the argument. Main thread only.
class UIGestureRecognizer : public objc::Object, public std::enable_shared_from_this<UIGestureRecognizer> {
public:
    static const objc::Class& classObject();
    UIGestureRecognizer() : UIGestureRecognizer(classObject()) {}
    ~UIGestureRecognizer() override;

    void addTarget(const std::shared_ptr<objc::Object>& target, std::string action);
    /// Adds this recognizer itself (which must be held by a shared_ptr) as a target.
    void addSelfAsTarget(std::string action);

    std::shared_ptr<UIView> view() const { return view_.lock(); }
    std::shared_ptr<UIGestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UIGestureRecognizerDelegate>& delegate) { delegate_ = delegate; }

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    UIGestureRecognizerState state() const { return state_; }

    bool cancelsTouchesInView = true;
    bool delaysTouchesBegan = false;
    bool delaysTouchesEnded = true;

    /// Where the last touch of the recognized gesture was, in `view`'s coordinates (null: the window's).
    CGPoint location(const UIView* view) const;

    /// Delivers one tap (window coordinates, uptime seconds) to `recognizers` and answers those that
    /// recognized their gesture with it, after settling conflicts: two recognizers that both recognize
    /// may do so together only when a delegate allows it; otherwise the one that has followed the longer
    /// touch sequence keeps its recognition and the other fails. The winners' actions are sent.
    static std::vector<std::shared_ptr<UIGestureRecognizer>> deliverTap(
        const std::vector<std::shared_ptr<UIGestureRecognizer>>& recognizers, CGPoint point,
        double timestamp);

protected:
    explicit UIGestureRecognizer(const objc::Class& objcClass) : objc::Object(objcClass) {}

    /// Sees one tap; answers whether the gesture is recognized with it. `length()` then tells how many
    /// taps the recognized sequence held.
    virtual bool tapEnded(CGPoint point, double timestamp) = 0;
    /// Forgets the sequence in progress (after a recognition or a failure).
    virtual void reset() {}
    virtual std::size_t sequenceLength() const { return 1; }

private:
    friend class UIView;
    void setView(const std::shared_ptr<UIView>& view) { view_ = view; }
    bool mayRecognizeWith(UIGestureRecognizer& other);
    void sendActions();

    struct TargetAction {
        std::weak_ptr<objc::Object> target;
        std::string action;
        bool self = false;
    };
    std::vector<TargetAction> targets_;
    std::weak_ptr<UIView> view_;
    std::weak_ptr<UIGestureRecognizerDelegate> delegate_;
    CGPoint location_{};
    UIGestureRecognizerState state_ = UIGestureRecognizerState::possible;
    bool enabled_ = true;
};

/// Recognizes `numberOfTapsRequired` taps in a row, each within `maximumTapInterval` seconds and
/// `maximumTapDistance` points of the previous one.
class UITapGestureRecognizer : public UIGestureRecognizer {
public:
    static constexpr double maximumTapInterval = 0.35;
    static constexpr CGFloat maximumTapDistance = 45.0;

    static const objc::Class& classObject();
    UITapGestureRecognizer() : UITapGestureRecognizer(classObject()) {}

    std::size_t numberOfTapsRequired = 1;
    std::size_t numberOfTouchesRequired = 1;

protected:
    explicit UITapGestureRecognizer(const objc::Class& objcClass) : UIGestureRecognizer(objcClass) {}
    bool tapEnded(CGPoint point, double timestamp) override;
    void reset() override;
    std::size_t sequenceLength() const override { return numberOfTapsRequired; }

private:
    std::size_t taps_ = 0;
    CGPoint lastPoint_{};
    double lastTimestamp_ = 0;
};

}  // namespace uikit
