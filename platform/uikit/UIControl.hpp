#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIView.hpp"

namespace uikit {

class UIEvent;

enum class UIControlEvents : std::uint32_t {
    touchDown = 1U << 0,
    touchUpInside = 1U << 6,
    valueChanged = 1U << 12,
    primaryActionTriggered = 1U << 13,
};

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

    void addTarget(const std::shared_ptr<objc::Object>& target, std::string action, UIControlEvents events);
    /// Keeps `action` alive with the control and makes it a target for `events`.
    void addAction(const std::shared_ptr<UIAction>& action, UIControlEvents events);

    /// Sends the actions registered for `events` through the application, in the order they were added.
    /// `event` is the touch that caused it, or null for a programmatic send.
    void sendActions(UIControlEvents events, const std::shared_ptr<UIEvent>& event = nullptr);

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
};

class UIButton : public UIControl {
public:
    static const objc::Class& classObject();
    UIButton() : UIButton(classObject()) {}
    explicit UIButton(const CGRect& frame) : UIButton(classObject(), frame) {}

protected:
    explicit UIButton(const objc::Class& objcClass, const CGRect& frame = {}) : UIControl(objcClass, frame) {}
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
