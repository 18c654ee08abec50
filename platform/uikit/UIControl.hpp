#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIGeometry.hpp"
#include "platform/uikit/UIView.hpp"

namespace uikit {

class UIEvent;
class UIImage;
class UIImageView;
class UILabel;
class UIFont;

enum class UIControlEvents : std::uint32_t {
    touchDown = 1U << 0,
    touchUpInside = 1U << 6,
    touchUpOutside = 1U << 7,
    valueChanged = 1U << 12,
    primaryActionTriggered = 1U << 13,
};

/// A control's state (bit set; the platform's raw values). `normal` is no bit.
enum UIControlState : std::uint32_t {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1U << 0,
    UIControlStateDisabled = 1U << 1,
    UIControlStateSelected = 1U << 2,
};

enum class UIControlContentHorizontalAlignment { center, left, right, fill, leading, trailing };
enum class UIControlContentVerticalAlignment { center, top, bottom, fill };

/// A closure that can stand as the target of a target-action pair (its action is `selector`).
class UIAction : public objc::Object {
public:
    static constexpr const char* selector = "performWithSender:";
    static const objc::Class& classObject();

    using Handler = std::function<void(const std::shared_ptr<objc::Object>& sender)>;
    explicit UIAction(Handler handler) : objc::Object(classObject()), handler_(std::move(handler)) {}

private:
    Handler handler_;
};

/// A view that sends actions to targets when touched. Targets are held weakly, actions are selectors
/// sent through `UIApplication::sendAction`, as on the platform.
class UIControl : public UIView {
public:
    static const objc::Class& classObject();
    UIControl() : UIControl(classObject()) {}

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    /// Whether a touch is down on the control.
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }
    /// The control's current state bits.
    std::uint32_t state() const;

    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment) {
        horizontalAlignment_ = alignment;
    }
    UIControlContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
    void setContentVerticalAlignment(UIControlContentVerticalAlignment alignment) {
        verticalAlignment_ = alignment;
    }

    void addTarget(const std::shared_ptr<objc::Object>& target, std::string action, UIControlEvents events);
    /// Keeps `action` alive with the control and makes it a target for `events`.
    void addAction(const std::shared_ptr<UIAction>& action, UIControlEvents events);

    /// Sends the actions registered for `events` through the application, in the order they were added.
    /// `event` is the touch that caused it, or null for a programmatic send.
    void sendActions(UIControlEvents events, const std::shared_ptr<UIEvent>& event = nullptr);

    // Test and host drivers: a finger on the control. Each does nothing to a disabled control.

    /// A finger goes down on the control: it is highlighted and sends its touch-down actions.
    void touchDown(const std::shared_ptr<UIEvent>& event = nullptr);
    /// The finger lifts inside: the highlight ends and the touch-up-inside actions are sent.
    void touchUpInside(const std::shared_ptr<UIEvent>& event = nullptr);
    /// The finger was dragged off and lifts outside: the highlight ends and the touch-up-outside actions
    /// are sent.
    void touchUpOutside(const std::shared_ptr<UIEvent>& event = nullptr);
    /// A whole tap: `touchDown` then `touchUpInside`, with one event at `timestamp`.
    void tap(double timestamp = 0);

protected:
    explicit UIControl(const objc::Class& objcClass, const CGRect& frame = {}) : UIView(objcClass, frame) {}

private:
    struct TargetAction {
        std::weak_ptr<objc::Object> target;
        std::string action;
        std::uint32_t events;
    };
    std::vector<TargetAction> targetActions_;
    std::vector<std::shared_ptr<UIAction>> actions_;
    bool enabled_ = true;
    bool highlighted_ = false;
    bool selected_ = false;
    UIControlContentHorizontalAlignment horizontalAlignment_ = UIControlContentHorizontalAlignment::center;
    UIControlContentVerticalAlignment verticalAlignment_ = UIControlContentVerticalAlignment::center;
};

/// A button: per control state a title, a title colour, an image and a background image. A state
/// without its own value shows the normal state's. Its title label and image view are made on first
/// use; the label carries the title font. Its natural size is that of its title (measured with the
/// title label's font through `UITextMeasurement`) beside its image, plus the content insets.
class UIButton : public UIControl {
public:
    enum class ButtonType { custom, system };

    static const objc::Class& classObject();
    UIButton() : UIButton(classObject()) {}
    explicit UIButton(const CGRect& frame) : UIButton(classObject(), frame) {}
    /// `UIButton(type:)`.
    explicit UIButton(ButtonType type) : UIButton(classObject()) { buttonType_ = type; }
    ~UIButton() override;

    ButtonType buttonType() const { return buttonType_; }

    void setTitle(std::optional<std::string> title, std::uint32_t state);
    std::optional<std::string> title(std::uint32_t state) const;
    void setTitleColor(UIColorRef color, std::uint32_t state);
    UIColorRef titleColor(std::uint32_t state) const;
    void setImage(std::shared_ptr<const UIImage> image, std::uint32_t state);
    std::shared_ptr<const UIImage> image(std::uint32_t state) const;
    void setBackgroundImage(std::shared_ptr<const UIImage> image, std::uint32_t state);
    std::shared_ptr<const UIImage> backgroundImage(std::uint32_t state) const;

    /// The values for the control's current state.
    std::optional<std::string> currentTitle() const { return title(state()); }
    UIColorRef currentTitleColor() const { return titleColor(state()); }
    std::shared_ptr<const UIImage> currentImage() const { return image(state()); }
    std::shared_ptr<const UIImage> currentBackgroundImage() const { return backgroundImage(state()); }

    /// The label showing the title (its font is the title font).
    const std::shared_ptr<UILabel>& titleLabel() const;
    /// The view showing the image.
    const std::shared_ptr<UIImageView>& imageView() const;

    UIEdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
    void setContentEdgeInsets(UIEdgeInsets insets) { contentEdgeInsets_ = insets; }
    UIEdgeInsets imageEdgeInsets() const { return imageEdgeInsets_; }
    void setImageEdgeInsets(UIEdgeInsets insets) { imageEdgeInsets_ = insets; }
    UIEdgeInsets titleEdgeInsets() const { return titleEdgeInsets_; }
    void setTitleEdgeInsets(UIEdgeInsets insets) { titleEdgeInsets_ = insets; }
    /// Whether the image darkens while the button is highlighted (true by default).
    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool adjusts) { adjustsImageWhenHighlighted_ = adjusts; }

    CGSize intrinsicContentSize() const override;
    CGSize sizeThatFits(CGSize /*size*/) const override { return intrinsicContentSize(); }

protected:
    explicit UIButton(const objc::Class& objcClass, const CGRect& frame = {}) : UIControl(objcClass, frame) {}

private:
    template <typename Value>
    struct PerState {
        std::vector<std::pair<std::uint32_t, Value>> values;
        void set(std::uint32_t state, Value value);
        Value get(std::uint32_t state) const;
    };

    ButtonType buttonType_ = ButtonType::custom;
    PerState<std::optional<std::string>> titles_;
    PerState<UIColorRef> titleColors_;
    PerState<std::shared_ptr<const UIImage>> images_;
    PerState<std::shared_ptr<const UIImage>> backgroundImages_;
    mutable std::shared_ptr<UILabel> titleLabel_;
    mutable std::shared_ptr<UIImageView> imageView_;
    UIEdgeInsets contentEdgeInsets_;
    UIEdgeInsets imageEdgeInsets_;
    UIEdgeInsets titleEdgeInsets_;
    bool adjustsImageWhenHighlighted_ = true;
};

/// An on/off control; not a button.
class UISwitch : public UIControl {
public:
    static const objc::Class& classObject();
    UISwitch() : UIControl(classObject()) {}
};

/// A button of a navigation or tool bar. Not a view: it sends its action itself, with itself as sender.
class UIBarButtonItem : public objc::Object, public std::enable_shared_from_this<UIBarButtonItem> {
public:
    static const objc::Class& classObject();
    UIBarButtonItem(std::optional<std::string> title, const std::shared_ptr<objc::Object>& target,
                    std::string action)
        : objc::Object(classObject()),
          title_(std::move(title)),
          target_(target),
          action_(std::move(action)) {}

    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::optional<std::string> identifier) {
        accessibilityIdentifier_ = std::move(identifier);
    }

    /// Test and host driver: the item is tapped at `timestamp`; answers the touch's event.
    std::shared_ptr<UIEvent> tap(double timestamp);

private:
    std::optional<std::string> title_;
    std::optional<std::string> accessibilityIdentifier_;
    std::weak_ptr<objc::Object> target_;
    std::string action_;
};

}  // namespace uikit
