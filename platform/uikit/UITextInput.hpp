#pragma once

namespace uikit {

/// Marks the views that take keyboard input (text fields and text views), as the platform's text-input
/// protocol does. It carries no members: callers only ask whether a view has it.
class UITextInput {
public:
    virtual ~UITextInput() = default;

protected:
    UITextInput() = default;
    UITextInput(const UITextInput&) = default;
    UITextInput& operator=(const UITextInput&) = default;
};

}  // namespace uikit
