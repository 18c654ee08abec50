#pragma once

// The views that show text: labels, text fields and text views.

#include <optional>
#include <string>

#include "platform/uikit/NSAttributedString.hpp"
#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UIFont.hpp"
#include "platform/uikit/UITextInput.hpp"
#include "platform/uikit/UIView.hpp"

namespace uikit {

/// The text state the three text views share. `text` and `attributedText` are two views of one value:
/// setting either replaces both.
class TextContent {
public:
    const std::optional<std::string>& text() const { return text_; }
    void setText(std::optional<std::string> text);
    const std::optional<NSAttributedString>& attributedText() const { return attributedText_; }
    void setAttributedText(std::optional<NSAttributedString> attributedText);

    NSTextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(NSTextAlignment alignment) { textAlignment_ = alignment; }

protected:
    /// `emptyWhenUnset`: the text reads as "" (never as none) once it is cleared, as editable text does.
    explicit TextContent(bool emptyWhenUnset);
    ~TextContent() = default;

private:
    bool emptyWhenUnset_;
    std::optional<std::string> text_;
    std::optional<NSAttributedString> attributedText_;
    NSTextAlignment textAlignment_ = NSTextAlignment::natural;
};

/// Read-only text. Without text, both `text` and `attributedText` are none. Its font is never none:
/// clearing it returns to the default label font.
class UILabel : public UIView, public TextContent {
public:
    static const objc::Class& classObject();
    UILabel() : UILabel(classObject()) {}
    explicit UILabel(const CGRect& frame) : UILabel(classObject(), frame) {}

    const UIFontRef& font() const { return font_; }
    void setFont(UIFontRef font) { font_ = font ? std::move(font) : UIFont::defaultLabelFont(); }

protected:
    explicit UILabel(const objc::Class& objcClass, const CGRect& frame = {});

private:
    UIFontRef font_;
};

/// One line of editable text. Its text is "" when empty; it has no font until one is set; it can take
/// the keyboard focus.
class UITextField : public UIControl, public TextContent, public UITextInput {
public:
    static const objc::Class& classObject();
    UITextField() : UITextField(classObject()) {}
    explicit UITextField(const CGRect& frame) : UITextField(classObject(), frame) {}

    const UIFontRef& font() const { return font_; }
    void setFont(UIFontRef font) { font_ = std::move(font); }

    bool canBecomeFirstResponder() const override { return true; }

protected:
    explicit UITextField(const objc::Class& objcClass, const CGRect& frame = {});

private:
    UIFontRef font_;
};

/// A region of editable text. Its text is "" when empty; it has no font until one is set; it can take
/// the keyboard focus.
class UITextView : public UIView, public TextContent, public UITextInput {
public:
    static const objc::Class& classObject();
    UITextView() : UITextView(classObject()) {}
    explicit UITextView(const CGRect& frame) : UITextView(classObject(), frame) {}

    const UIFontRef& font() const { return font_; }
    void setFont(UIFontRef font) { font_ = std::move(font); }

    bool canBecomeFirstResponder() const override { return true; }

protected:
    explicit UITextView(const objc::Class& objcClass, const CGRect& frame = {});

private:
    UIFontRef font_;
};

}  // namespace uikit
