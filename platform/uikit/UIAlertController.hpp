#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/UIViewController.hpp"

namespace uikit {

class UILabel;

enum class UIAlertControllerStyle { actionSheet, alert };

/// One button of an alert: a title, a style and what happens when it is tapped. Held by
/// `std::shared_ptr`. Main thread only.
class UIAlertAction {
public:
    enum class Style { defaultStyle, cancel, destructive };
    using Handler = std::function<void(const std::shared_ptr<UIAlertAction>&)>;

    static std::shared_ptr<UIAlertAction> make(std::optional<std::string> title, Style style,
                                               Handler handler);

    const std::optional<std::string>& title() const { return title_; }
    Style style() const { return style_; }
    /// A disabled action cannot be tapped.
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

private:
    friend class UIAlertController;
    UIAlertAction(std::optional<std::string> title, Style style, Handler handler);

    std::optional<std::string> title_;
    Style style_;
    Handler handler_;
    bool enabled_ = true;
};

/// An alert or action sheet: a title (the controller's title), a message and actions, presented as
/// any controller is.
///
/// Its view is a real subtree: the root view holds one content view, which holds a `UILabel` for the
/// title (when there is one), a `UILabel` for the message (when there is one), then one container per
/// action, in the order the actions were added. Each container is a `UIView` of the runtime class
/// "_UIAlertControllerActionView", an accessibility element, holding a `UILabel` with the action's
/// title; a tap on it through the window's tap driver taps the action. The subtree is refreshed in
/// place (texts, fonts, order, frames) when an action is added, the preferred action changes or the
/// view is laid out for a presentation: its views keep their identity, and what others set on them
/// (accessibility identifiers, colours) stays.
///
/// Main thread only.
class UIAlertController : public UIViewController {
public:
    static constexpr const char* actionViewClassName = "_UIAlertControllerActionView";

    static const objc::Class& classObject();

    static std::shared_ptr<UIAlertController> make(std::optional<std::string> title,
                                                   std::optional<std::string> message,
                                                   UIAlertControllerStyle preferredStyle);

    const std::optional<std::string>& message() const { return message_; }
    UIAlertControllerStyle preferredStyle() const { return preferredStyle_; }
    const std::vector<std::shared_ptr<UIAlertAction>>& actions() const { return actions_; }
    /// Appends `action`. Ignored when null or already added; a second cancel action is refused with a
    /// log line, since an alert has at most one.
    void addAction(std::shared_ptr<UIAlertAction> action);

    /// The action shown as the default choice, or null.
    std::shared_ptr<UIAlertAction> preferredAction() const { return preferredAction_; }
    /// Must be one of this alert's actions (else ignored); null clears it.
    void setPreferredAction(std::shared_ptr<UIAlertAction> action);

    /// Test and host driver: taps the action at `index` of `actions()` (or the first action titled
    /// `title`) as the user would: the alert dismisses itself, animated, and the action's handler runs
    /// once that dismissal has completed. Answers false, doing nothing, when there is no such action,
    /// when it is disabled, or when the alert is not presented and settled (no presentation or
    /// dismissal of it in progress). Never throws.
    bool tapAction(std::size_t index) noexcept;
    bool tapAction(std::string_view title) noexcept;

    /// A readable outline of the alert, one line each for the kind, title, message and every action:
    ///
    ///     UIAlertController (alert)
    ///       title: "Rate us"
    ///       message: none
    ///       action 0: "Yes" default (preferred)
    ///       action 1: "No" cancel (disabled)
    std::string outline() const;

protected:
    std::shared_ptr<UIView> loadView() override;
    void viewWillLayoutSubviews() override;

private:
    UIAlertController(std::optional<std::string> title, std::optional<std::string> message,
                      UIAlertControllerStyle preferredStyle);

    bool tap(const std::shared_ptr<UIAlertAction>& action) noexcept;
    /// Brings the content subtree under `root` up to the current state, reusing the views it has.
    void refreshContent(UIView& root);

    struct ActionRow {
        std::shared_ptr<UIAlertAction> action;
        std::shared_ptr<UIView> container;
        std::shared_ptr<UILabel> label;
    };

    std::optional<std::string> message_;
    UIAlertControllerStyle preferredStyle_;
    std::vector<std::shared_ptr<UIAlertAction>> actions_;
    std::shared_ptr<UIAlertAction> preferredAction_;
    std::shared_ptr<UIView> content_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> messageLabel_;
    std::vector<ActionRow> rows_;
};

}  // namespace uikit
