/*
 * Registers the runtime classes used by controls and implements target-action dispatch. Each
 * `classObject` builds its class on the first call through a function-local static and returns
 * that same reference afterwards. A control keeps a list of weak target, selector and event-bit
 * entries, and `sendActions` forwards each matching entry to `UIApplication::sendAction` with the
 * control as sender. `UIAction` wraps a closure: its class gets an instance method for
 * `performWithSender:` that calls the handler. The touch drivers update the highlight before
 * sending, and `tap` runs touch-down then touch-up-inside with one shared event.
 */
#include "platform/uikit/UIControl.hpp"

#include "platform/objc/Runtime.hpp"
#include "platform/uikit/MainThreadChecker.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIEvent.hpp"

namespace uikit {

const objc::Class& UIEvent::classObject() {
    static const objc::Class& cls =
        objc::classNamed("UIEvent", *objc::Runtime::shared().lookUpClass(objc::Runtime::rootClassName));
    return cls;
}

const objc::Class& UIAction::classObject() {
    // The lambda runs once, with the static's initialisation, so the method is added to the class
    // exactly once.
    static const objc::Class& cls = []() -> const objc::Class& {
        objc::Class& created =
            objc::classNamed("UIAction", *objc::Runtime::shared().lookUpClass(objc::Runtime::rootClassName));
        created.addInstanceMethod(
            selector, [](objc::Object& self, const objc::Arguments& arguments) -> std::any {
                // The method may be invoked on any object of this class; a receiver that is not a
                // `UIAction`, or one with an empty handler, does nothing and answers an empty
                // `std::any`.
                auto* action = dynamic_cast<UIAction*>(&self);
                if (action == nullptr || !action->handler_) return {};
                std::shared_ptr<objc::Object> sender;
                // The sender is the first argument only when it holds a
                // `shared_ptr<objc::Object>`; any other type, or no argument, leaves it null.
                if (!arguments.empty()) {
                    if (const auto* given = std::any_cast<std::shared_ptr<objc::Object>>(&arguments[0]))
                        sender = *given;
                }
                action->handler_(sender);
                return {};
            });
        return created;
    }();
    return cls;
}

const objc::Class& UIControl::classObject() {
    static const objc::Class& cls = objc::classNamed("UIControl", UIView::classObject());
    return cls;
}

const objc::Class& UIButton::classObject() {
    static const objc::Class& cls = objc::classNamed("UIButton", UIControl::classObject());
    return cls;
}

const objc::Class& UISwitch::classObject() {
    static const objc::Class& cls = objc::classNamed("UISwitch", UIControl::classObject());
    return cls;
}

const objc::Class& UIBarButtonItem::classObject() {
    static const objc::Class& cls = objc::classNamed(
        "UIBarButtonItem",
        objc::classNamed("UIBarItem", *objc::Runtime::shared().lookUpClass(objc::Runtime::rootClassName)));
    return cls;
}

void UIControl::addTarget(const std::shared_ptr<objc::Object>& target, std::string action,
                          UIControlEvents events) {
    checkMainThread("-[UIControl addTarget:action:forControlEvents:]");
    // Entries are appended without merging, so registering the same target and action twice sends
    // it twice.
    targetActions_.push_back(TargetAction{target, std::move(action), static_cast<std::uint32_t>(events)});
}

void UIControl::addAction(const std::shared_ptr<UIAction>& action, UIControlEvents events) {
    if (!action) return;
    // `actions_` holds the only strong reference the control keeps, because `targetActions_`
    // stores the target weakly.
    actions_.push_back(action);
    addTarget(action, UIAction::selector, events);
}

void UIControl::sendActions(UIControlEvents events, const std::shared_ptr<UIEvent>& event) {
    checkMainThread("-[UIControl sendActionsForControlEvents:]");
    const auto self =
        std::static_pointer_cast<objc::Object>(std::static_pointer_cast<UIView>(shared_from_this()));
    const auto wanted = static_cast<std::uint32_t>(events);
    // Iterating a copy keeps the loop valid when a handler adds targets; those new entries are not
    // sent in this pass.
    const auto pairs = targetActions_;  // an action may add targets
    for (const auto& pair : pairs) {
        // Bitwise match: an entry for touchDown|touchUpInside (1 + 64 = 65) matches a send of
        // touchUpInside (64).
        if ((pair.events & wanted) == 0) continue;
        // A target that has been destroyed locks to null and is passed on as null.
        UIApplication::shared().sendAction(pair.action, pair.target.lock(), self, event);
    }
}

std::uint32_t UIControl::state() const {
    // Example: an enabled control that is highlighted and selected gives 1 | 4 = 5.
    std::uint32_t bits = UIControlStateNormal;
    if (highlighted_) bits |= UIControlStateHighlighted;
    if (!enabled_) bits |= UIControlStateDisabled;
    if (selected_) bits |= UIControlStateSelected;
    return bits;
}

void UIControl::touchDown(const std::shared_ptr<UIEvent>& event) {
    // A disabled control ignores the touch entirely, so its highlight is left unchanged.
    if (!enabled_) return;
    highlighted_ = true;
    sendActions(UIControlEvents::touchDown, event);
}

void UIControl::touchUpInside(const std::shared_ptr<UIEvent>& event) {
    if (!enabled_) return;
    highlighted_ = false;
    sendActions(UIControlEvents::touchUpInside, event);
}

void UIControl::touchUpOutside(const std::shared_ptr<UIEvent>& event) {
    if (!enabled_) return;
    highlighted_ = false;
    sendActions(UIControlEvents::touchUpOutside, event);
}

void UIControl::tap(double timestamp) {
    const auto event = std::make_shared<UIEvent>(timestamp);
    touchDown(event);
    touchUpInside(event);
}

std::shared_ptr<UIEvent> UIBarButtonItem::tap(double timestamp) {
    checkMainThread("-[UIBarButtonItem _sendAction:withEvent:]");
    auto event = std::make_shared<UIEvent>(timestamp);
    // `weak_from_this().lock()` gives a null sender, rather than failing, when the item is not
    // owned by a `shared_ptr`.
    const auto self = weak_from_this().lock();
    UIApplication::shared().sendAction(action_, target_.lock(), self, event);
    return event;
}

}  // namespace uikit
