#pragma once

// The keyboard focus of a view graph's text inputs, as a UIKit responder: while a text field or editor
// of the graph is focused, this responder is the first responder, so an action sent to the first
// responder ("resignFirstResponder", as hiding the keyboard sends) ends the editing there too.

#include <functional>
#include <memory>

#include "platform/uikit/UIResponder.hpp"

namespace swiftui {

class TextInputResponder final : public uikit::UIResponder {
public:
    static const objc::Class& classObject();

    /// `onResign` runs each time the responder is asked to resign through the runtime (an action with no
    /// target), after it has stopped being the first responder.
    explicit TextInputResponder(std::function<void()> onResign);

    bool canBecomeFirstResponder() const override { return true; }

    /// Called by the runtime method.
    void resignedThroughAction();

private:
    std::function<void()> onResign_;
};

}  // namespace swiftui
