#pragma once

#include <string_view>

namespace uikit {

/// What takes text from the keyboard, dictation or the edit menu's Paste, as the platform's key-input
/// protocol does: the first responder of a text field, a text view or a declarative text input.
class UIKeyInput {
public:
    virtual ~UIKeyInput() = default;

    /// Puts `text` in at the caret, which here is always the end of the text (there is no selection).
    /// Ill-formed UTF-8 arrives as U+FFFD (`foundation::replacingInvalidUTF8`); an input that does not
    /// take text now (a text view that is not editable) ignores it.
    virtual void insertText(std::string_view text) = 0;

protected:
    UIKeyInput() = default;
    UIKeyInput(const UIKeyInput&) = default;
    UIKeyInput& operator=(const UIKeyInput&) = default;
};

/// Marks the views that take keyboard input (text fields and text views), as the platform's text-input
/// protocol does; callers ask whether a view has it.
class UITextInput : public UIKeyInput {
protected:
    UITextInput() = default;
    UITextInput(const UITextInput&) = default;
    UITextInput& operator=(const UITextInput&) = default;
};

}  // namespace uikit
