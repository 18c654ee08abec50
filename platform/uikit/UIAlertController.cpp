/*
 * Builds and drives a headless alert: actions are collected on the controller, and its view is
 * laid out by hand as a centred column, or a sheet at the bottom, of title, message and one
 * container per action. refreshContent rebuilds that column whenever actions change or layout
 * runs, and reuses the labels and containers it keeps across calls. A tap, whether from tapAction
 * or from a gesture on a container, goes through tap, which asks the presenter to dismiss the
 * alert and runs the action's handler in the dismissal's completion. outline gives a text summary
 * for tests.
 */
#include "platform/uikit/UIAlertController.hpp"

#include <algorithm>
#include <any>
#include <iterator>
#include <utility>

#include "platform/oslog/Logger.hpp"
#include "platform/uikit/MainThreadChecker.hpp"
#include "platform/uikit/UIGestureRecognizer.hpp"
#include "platform/uikit/UITextViews.hpp"

namespace uikit {

namespace {

const oslog::Logger& alertLog() {
    // Never freed, so the logger outlives static destruction.
    static const auto* logger = new oslog::Logger("com.tovenmark.platform.uikit", "alert");
    return *logger;
}

std::string_view styleName(UIAlertAction::Style style) {
    switch (style) {
        case UIAlertAction::Style::defaultStyle:
            return "default";
        case UIAlertAction::Style::cancel:
            return "cancel";
        case UIAlertAction::Style::destructive:
            return "destructive";
    }
    // Reached only if style holds a value outside the enum; it keeps every path returning.
    return "default";
}

std::string quotedOrNone(const std::optional<std::string>& text) {
    // An absent text prints as none, while an empty one prints as two quotes.
    return text ? "\"" + *text + "\"" : std::string("none");
}

// Geometry of the platform's alert, in points.
constexpr CGFloat alertWidth = 270;
// The gap left at each side of an action sheet and below it.
constexpr CGFloat sheetMargin = 8;
constexpr CGFloat textInset = 16;
constexpr CGFloat headerPadding = 20;
constexpr CGFloat titleHeight = 22;
constexpr CGFloat messageGap = 4;
constexpr CGFloat messageHeight = 36;
constexpr CGFloat actionHeight = 44;

// The container of one action, named as the platform names it (the framework's view analysis masks
// it by that name). A tap on it through the window taps its action.
class AlertActionView final : public UIView {
public:
    // Sent by each container's tap recognizer; the class below registers a method under this name
    // that forwards to tapped.
    static constexpr const char* tapSelector = "_handleTap:";

    static const objc::Class& classObject() {
        // The class is created and given its method once, when the first container is built; later
        // calls return the same class.
        static const objc::Class& cls = []() -> const objc::Class& {
            objc::Class& created =
                objc::classNamed(UIAlertController::actionViewClassName, UIView::classObject());
            created.addInstanceMethod(tapSelector,
                                      [](objc::Object& self, const objc::Arguments&) -> std::any {
                                          // A receiver that is not an AlertActionView is ignored.
                                          if (auto* view = dynamic_cast<AlertActionView*>(&self))
                                              view->tapped();
                                          return {};
                                      });
            return created;
        }();
        return cls;
    }

    AlertActionView(const CGRect& frame, std::function<void()> onTap)
        : UIView(classObject(), frame), onTap_(std::move(onTap)) {}

private:
    void tapped() const {
        // A container built without a callback does nothing when tapped.
        if (onTap_) onTap_();
    }

    std::function<void()> onTap_;
};

}  // namespace

// Actions.

UIAlertAction::UIAlertAction(std::optional<std::string> title, Style style, Handler handler)
    : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

std::shared_ptr<UIAlertAction> UIAlertAction::make(std::optional<std::string> title, Style style,
                                                   Handler handler) {
    return std::shared_ptr<UIAlertAction>(new UIAlertAction(std::move(title), style, std::move(handler)));
}

// The alert.

const objc::Class& UIAlertController::classObject() {
    static const objc::Class& cls = objc::classNamed("UIAlertController", UIViewController::classObject());
    return cls;
}

UIAlertController::UIAlertController(std::optional<std::string> title, std::optional<std::string> message,
                                     UIAlertControllerStyle preferredStyle)
    : UIViewController(classObject()), message_(std::move(message)), preferredStyle_(preferredStyle) {
    // The title is kept through the base controller's setter, and title() reads it back from
    // there.
    setTitle(std::move(title));
}

std::shared_ptr<UIAlertController> UIAlertController::make(std::optional<std::string> title,
                                                           std::optional<std::string> message,
                                                           UIAlertControllerStyle preferredStyle) {
    return std::shared_ptr<UIAlertController>(
        new UIAlertController(std::move(title), std::move(message), preferredStyle));
}

void UIAlertController::addAction(std::shared_ptr<UIAlertAction> action) {
    checkMainThread("-[UIAlertController addAction:]");
    // Null and already-added actions are ignored without a message, so adding the same action
    // twice leaves one row.
    if (!action || std::ranges::find(actions_, action) != actions_.end()) return;
    // A second cancel action is logged and dropped; actions of other styles may repeat.
    if (action->style() == UIAlertAction::Style::cancel && std::ranges::any_of(actions_, [](const auto& a) {
            return a->style() == UIAlertAction::Style::cancel;
        })) {
        alertLog().error("UIAlertController can only have one action with a style of cancel; " +
                         quotedOrNone(action->title()) + " was not added.");
        return;
    }
    actions_.push_back(std::move(action));
    // Only a loaded view is refreshed; otherwise loadView lays out all actions when the view is
    // first built.
    if (const auto root = viewIfLoaded()) refreshContent(*root);
}

void UIAlertController::setPreferredAction(std::shared_ptr<UIAlertAction> action) {
    checkMainThread("-[UIAlertController setPreferredAction:]");
    // An action not in this alert leaves the preferred action unchanged, while null clears it.
    if (action && std::ranges::find(actions_, action) == actions_.end()) return;
    preferredAction_ = std::move(action);
    if (const auto root = viewIfLoaded()) refreshContent(*root);
}

bool UIAlertController::tapAction(std::size_t index) noexcept {
    // An out-of-range index returns false without touching the alert, e.g. index 2 when there are
    // two actions.
    return index < actions_.size() && tap(actions_[index]);
}

bool UIAlertController::tapAction(std::string_view title) noexcept {
    // The first enabled action so titled, as a user reading the buttons would pick it.
    const auto found = std::ranges::find_if(
        actions_, [title](const auto& a) { return a->isEnabled() && a->title() && *a->title() == title; });
    // False when no enabled action has that title, or when tap refuses it.
    return found != actions_.end() && tap(*found);
}

bool UIAlertController::tap(const std::shared_ptr<UIAlertAction>& action) noexcept {
    checkMainThread("-[UIAlertController _dismissWithAction:]");
    if (!action || !action->isEnabled()) return false;
    // Only a settled alert on screen takes taps: not while it comes or goes, nor under a controller it
    // presents.
    const auto presenter = presentingViewController();
    // For example, a tap during the present animation, or while this alert presents another
    // controller, returns false and runs no handler.
    if (!presenter || isBeingPresented() || isBeingDismissed() || presentedViewController()) return false;
    try {
        // The handler runs only once the dismissal completes, and gets its own action; the
        // captured pointer keeps the action alive until then.
        presenter->dismiss(true, [action] {
            if (action->handler_) action->handler_(action);
        });
        return true;
    } catch (...) {
        return false;  // the handler could not even be kept: nothing was started
    }
}

std::string UIAlertController::outline() const {
    // The text starts with the runtime class name and the style, e.g. "UIAlertController (alert)",
    // then one indented line per field and per action, in order.
    std::string text = std::string(objcClass().name()) +
                       (preferredStyle_ == UIAlertControllerStyle::alert ? " (alert)" : " (actionSheet)");
    text += "\n  title: " + quotedOrNone(title());
    text += "\n  message: " + quotedOrNone(message_);
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        const auto& action = actions_[i];
        text += "\n  action " + std::to_string(i) + ": " + quotedOrNone(action->title()) + " " +
                std::string(styleName(action->style()));
        // The preferred action is matched by pointer, not by title.
        if (action == preferredAction_) text += " (preferred)";
        if (!action->isEnabled()) text += " (disabled)";
    }
    return text;
}

std::shared_ptr<UIView> UIAlertController::loadView() {
    // The root starts at a fixed 390 by 844 frame; the column is laid out against the bounds it
    // has now and again at each layout pass.
    auto root = std::make_shared<UIView>(CGRect::make(0, 0, 390, 844));
    refreshContent(*root);
    return root;
}

void UIAlertController::viewWillLayoutSubviews() {
    UIViewController::viewWillLayoutSubviews();
    // Rerunning the layout here lets a change of bounds move and resize the column.
    if (const auto root = viewIfLoaded()) refreshContent(*root);
}

void UIAlertController::refreshContent(UIView& root) {
    const CGRect bounds = root.bounds();
    const bool sheet = preferredStyle_ == UIAlertControllerStyle::actionSheet;
    // With bounds 390 wide, a sheet is 374 wide with 342 for text; an alert is always 270 wide
    // with 238 for text. Widths narrower than the margins clamp to 0.
    const CGFloat width = sheet ? std::max<CGFloat>(bounds.size.width - 2 * sheetMargin, 0) : alertWidth;
    const CGFloat textWidth = std::max<CGFloat>(width - 2 * textInset, 0);
    // Shared by the title and the preferred action's label.
    const auto semibold = std::make_shared<const UIFont>(".SFUI-Semibold", 17);

    if (!content_) content_ = std::make_shared<UIView>();
    // The content view is attached again whenever it is not already a child of this root, e.g.
    // after a new root view has been loaded.
    if (content_->superview().get() != &root) root.addSubview(content_);

    // Each view is put back at its index in order, so what is shown always reads title, message, then
    // the actions as added.
    std::size_t index = 0;
    CGFloat y = 0;
    const auto place = [&](const std::shared_ptr<UIView>& view, const CGRect& frame) {
        view->setFrame(frame);
        // insertSubview is called only when this slot holds a different view, so an unchanged
        // column makes no insertions.
        if (index >= content_->subviews().size() || content_->subviews()[index] != view)
            content_->insertSubview(view, index);
        ++index;
    };
    const auto showText = [&](std::shared_ptr<UILabel>& label, const std::optional<std::string>& text,
                              UIFontRef font, CGFloat height) {
        if (!text) {
            // A text that becomes absent removes and drops its label, and a later text gets a new
            // label.
            if (label) label->removeFromSuperview();
            label.reset();
            return;
        }
        if (!label) {
            label = std::make_shared<UILabel>();
            label->setTextAlignment(NSTextAlignment::center);
        }
        label->setText(text);
        label->setFont(std::move(font));
        place(label, CGRect::make(textInset, y, textWidth, height));
        y += height;
    };

    const auto heading = title();
    // Padding is added only when there is some header text. With both title and message, the first
    // action starts at 20 + 22 + 4 + 36 + 20 = 102; with the message alone it starts at 20 + 36 +
    // 20 = 76.
    if (heading || message_) {
        y += headerPadding;
        showText(titleLabel_, heading, semibold, titleHeight);
        if (heading && message_) y += messageGap;
        showText(messageLabel_, message_, UIFont::systemFont(13), messageHeight);
        y += headerPadding;
    } else {
        // With neither text, both labels go and the first action starts at y 0.
        showText(titleLabel_, std::nullopt, nullptr, 0);
        showText(messageLabel_, std::nullopt, nullptr, 0);
    }

    // Held weakly, so the callback that each container owns does not keep the alert alive through
    // the alert's own view tree.
    const auto self = std::weak_ptr<UIAlertController>(
        std::static_pointer_cast<UIAlertController>(weak_from_this().lock()));
    for (const auto& action : actions_) {
        // Rows are found by action, so an action keeps its container and label across refreshes.
        auto row = std::ranges::find(rows_, action, &ActionRow::action);
        if (row == rows_.end()) {
            // The action is looked up again when tapped: a container never acts for an action its alert
            // no longer has.
            const std::weak_ptr<UIAlertAction> weakAction = action;
            auto container = std::make_shared<AlertActionView>(CGRect{}, [self, weakAction] {
                const auto alert = self.lock();
                const auto tapped = weakAction.lock();
                // The tap goes through tap, so the same enabled and presentation checks apply as
                // for tapAction.
                if (alert && tapped && std::ranges::find(alert->actions_, tapped) != alert->actions_.end()) {
                    (void)alert->tap(tapped);
                }
            });
            // The container, not its label, is made the element assistive technologies see for the
            // button.
            container->setIsAccessibilityElement(true);
            auto label = std::make_shared<UILabel>();
            label->setTextAlignment(NSTextAlignment::center);
            container->addSubview(label);
            auto recognizer = std::make_shared<UITapGestureRecognizer>();
            // The recognizer sends tapSelector to the container, which reaches tapped through the
            // method registered on its class.
            recognizer->addTarget(container, AlertActionView::tapSelector);
            container->addGestureRecognizer(recognizer);
            rows_.push_back(ActionRow{action, std::move(container), std::move(label)});
            row = std::prev(rows_.end());
        }
        row->label->setText(action->title());
        // The preferred action is shown semibold; the others use the 17-point system font.
        row->label->setFont(action == preferredAction_ ? semibold : UIFont::systemFont(17));
        row->label->setFrame(CGRect::make(textInset, 0, textWidth, actionHeight));
        place(row->container, CGRect::make(0, y, width, actionHeight));
        y += actionHeight;
    }

    // Centres the column horizontally: with bounds 390 wide, an alert 270 wide gets left 60 and a
    // sheet 374 wide gets left 8.
    const CGFloat left = (bounds.size.width - width) / 2;
    // A sheet sits sheetMargin above the bottom edge, while an alert is centred vertically. With
    // height 844 and a column 190 tall, an alert's top is (844 - 190) / 2 = 327 and a sheet's top
    // is 844 - 190 - 8 = 646.
    const CGFloat top = sheet ? bounds.size.height - y - sheetMargin : (bounds.size.height - y) / 2;
    // The height is the final y, so the content frame exactly fits the rows placed above.
    content_->setFrame(CGRect::make(bounds.origin.x + left, bounds.origin.y + top, width, y));
}

}  // namespace uikit
