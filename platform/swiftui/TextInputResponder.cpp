/*
 * Registers a runtime subclass of the UIKit responder whose "resignFirstResponder" action calls
 * back into the C++ object. Text is forwarded to onInsert only while the responder is first
 * responder. The runtime method resigns first, then reports through onResign only if the responder
 * had been first.
 */
#include "platform/swiftui/TextInputResponder.hpp"

#include <any>

#include "platform/objc/Object.hpp"

namespace swiftui {

const objc::Class& TextInputResponder::classObject() {
    // The function-local static registers the class once, on first call; the language makes that
    // initialisation happen a single time.
    static const objc::Class& cls = []() -> const objc::Class& {
        objc::Class& created = objc::classNamed("SwiftUITextInputResponder", UIResponder::classObject());
        created.addInstanceMethod(resignFirstResponderSelector,
                                  [](objc::Object& self, const objc::Arguments&) -> std::any {
                                      auto* responder = dynamic_cast<TextInputResponder*>(&self);
                                      // Returns false when the receiver is some other object of
                                      // this runtime class.
                                      if (responder == nullptr) return false;
                                      responder->resignedThroughAction();
                                      return true;
                                  });
        return created;
    }();
    return cls;
}

TextInputResponder::TextInputResponder(std::function<void()> onResign,
                                       std::function<void(std::string_view)> onInsert)
    : uikit::UIResponder(classObject()), onResign_(std::move(onResign)), onInsert_(std::move(onInsert)) {}

void TextInputResponder::insertText(std::string_view text) {
    if (isFirstResponder() && onInsert_) onInsert_(text);
}

void TextInputResponder::resignedThroughAction() {
    // Read before resigning, since afterwards it is false. A responder that was not first resigns
    // without calling onResign.
    const bool wasFirst = isFirstResponder();
    (void)resignFirstResponder();
    if (wasFirst && onResign_) onResign_();
}

}  // namespace swiftui
