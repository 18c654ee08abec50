#pragma once

// The views that show text: labels, text fields and text views.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/NSAttributedString.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UIFont.hpp"
#include "platform/uikit/UITextInput.hpp"
#include "platform/uikit/UIView.hpp"

namespace uikit {

/// How a line too long for its width is broken; the raw values are the platform's.
enum class NSLineBreakMode : int {
    byWordWrapping = 0,
    byCharWrapping = 1,
    byClipping = 2,
    byTruncatingHead = 3,
    byTruncatingTail = 4,
    byTruncatingMiddle = 5,
};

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
/// clearing it returns to the default label font. Its sizes come from `UITextMeasurement`.
class UILabel : public UIView, public TextContent {
public:
    static const objc::Class& classObject();
    UILabel() : UILabel(classObject()) {}
    explicit UILabel(const CGRect& frame) : UILabel(classObject(), frame) {}

    const UIFontRef& font() const { return font_; }
    void setFont(UIFontRef font) { font_ = font ? std::move(font) : UIFont::defaultLabelFont(); }
    /// Black unless set; never none (clearing it returns to black).
    const UIColorRef& textColor() const { return textColor_; }
    void setTextColor(UIColorRef color) { textColor_ = color ? std::move(color) : UIColor::black(); }
    /// At most this many lines; 0 is unlimited. 1 unless set.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines) { numberOfLines_ = lines; }
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(NSLineBreakMode mode) { lineBreakMode_ = mode; }
    /// The width a multi-line label wraps at for its natural size; 0 (the default) is none.
    CGFloat preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
    void setPreferredMaxLayoutWidth(CGFloat width) { preferredMaxLayoutWidth_ = width; }

    /// The measured text, wrapped at `preferredMaxLayoutWidth` when set and the label has more than one
    /// line; zero without text.
    CGSize intrinsicContentSize() const override;
    /// The measured text wrapped at `size.width` (when finite and positive) on at most `numberOfLines`.
    CGSize sizeThatFits(CGSize size) const override;

protected:
    explicit UILabel(const objc::Class& objcClass, const CGRect& frame = {});

private:
    CGSize measure(std::optional<CGFloat> width) const;

    UIFontRef font_;
    UIColorRef textColor_ = UIColor::black();
    int numberOfLines_ = 1;
    NSLineBreakMode lineBreakMode_ = NSLineBreakMode::byTruncatingTail;
    CGFloat preferredMaxLayoutWidth_ = 0;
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

    /// Appends `text` (ill-formed UTF-8 as U+FFFD).
    void insertText(std::string_view text) override;

protected:
    explicit UITextField(const objc::Class& objcClass, const CGRect& frame = {});

private:
    UIFontRef font_;
};

class UITextView;

/// What a text view tells its delegate. Every method has a default that does nothing.
class UITextViewDelegate {
public:
    virtual ~UITextViewDelegate() = default;
    /// The user changed the text.
    virtual void textViewDidChange(UITextView& /*textView*/) {}
};

/// A region of editable text. Its text is "" when empty; it has no font until one is set; it can take
/// the keyboard focus while it is editable. The delegate is held weakly.
class UITextView : public UIView, public TextContent, public UITextInput {
public:
    static const objc::Class& classObject();
    UITextView() : UITextView(classObject()) {}
    explicit UITextView(const CGRect& frame) : UITextView(classObject(), frame) {}

    const UIFontRef& font() const { return font_; }
    void setFont(UIFontRef font) { font_ = std::move(font); }
    /// None until set (the text then shows in the default text colour).
    const UIColorRef& textColor() const { return textColor_; }
    void setTextColor(UIColorRef color) { textColor_ = std::move(color); }
    /// Whether the user may change the text (true by default).
    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    /// Whether the text scrolls inside the view (true by default); a view that does not scroll grows
    /// with its text (`intrinsicContentSize`).
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }

    std::shared_ptr<UITextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UITextViewDelegate> delegate) { delegate_ = std::move(delegate); }

    bool canBecomeFirstResponder() const override { return editable_; }

    /// No natural size while it scrolls; else its text measured at its width.
    CGSize intrinsicContentSize() const override;

    /// Appends `text` (ill-formed UTF-8 as U+FFFD) while editable; the delegate hears of the change.
    void insertText(std::string_view text) override;

    /// Test driver: the user types `text` at the end (`insertText`).
    void type(std::string_view text) { insertText(text); }

protected:
    explicit UITextView(const objc::Class& objcClass, const CGRect& frame = {});

private:
    UIFontRef font_;
    UIColorRef textColor_;
    bool editable_ = true;
    bool scrollEnabled_ = true;
    std::weak_ptr<UITextViewDelegate> delegate_;
};

}  // namespace uikit
