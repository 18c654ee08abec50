#pragma once

// The keyboard focus of a view graph's text inputs, as a UIKit responder: while a text field or editor
// of the graph is focused, this responder is the first responder, so an action sent to the first
// responder ("resignFirstResponder", as hiding the keyboard sends) ends the editing there too, and text
// put in through it (typing, a paste) goes into the focused input.

#include <functional>
#include <memory>
#include <string_view>

#include "platform/uikit/UIResponder.hpp"
#include "platform/uikit/UITextInput.hpp"

namespace swiftui {

class TextInputResponder final : public uikit::UIResponder, public uikit::UIKeyInput {
public:
    static const objc::Class& classObject();

    /// `onResign` runs each time the responder is asked to resign through the runtime (an action with no
    /// target), after it has stopped being the first responder. `onInsert` takes the text put in while
    /// it is the first responder, as it came (the graph replaces ill-formed UTF-8 where it stores it).
    TextInputResponder(std::function<void()> onResign, std::function<void(std::string_view)> onInsert);

    bool canBecomeFirstResponder() const override { return true; }

    void insertText(std::string_view text) override;

    /// Called by the runtime method.
    void resignedThroughAction();

private:
    std::function<void()> onResign_;
    std::function<void(std::string_view)> onInsert_;
};

}  // namespace swiftui
