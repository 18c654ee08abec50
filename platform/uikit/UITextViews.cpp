/*
 * Implements the text storage shared by labels, text fields and text views, along with label
 * sizing and keyboard insertion. TextContent keeps a plain string and an attributed copy in step;
 * fields and text views start with empty text, labels with none. Sizes come from the shared text
 * measurement. Insertion appends at the end, and a text view also tells its weak delegate.
 */
#include "platform/uikit/UITextViews.hpp"

#include <cmath>

#include "platform/foundation/StringUnicode.hpp"
#include "platform/uikit/UITextMeasurement.hpp"

namespace uikit {

TextContent::TextContent(bool emptyWhenUnset) : emptyWhenUnset_(emptyWhenUnset) {
    // Unset text becomes an empty string at once for fields and text views.
    if (emptyWhenUnset_) setText(std::nullopt);
}

void TextContent::setText(std::optional<std::string> text) {
    if (!text && emptyWhenUnset_) text.emplace();
    // Setting plain text replaces the attributed copy with an unstyled string of the same
    // characters, dropping any earlier attributes.
    attributedText_ = text ? std::optional<NSAttributedString>(NSAttributedString(*text)) : std::nullopt;
    text_ = std::move(text);
}

void TextContent::setAttributedText(std::optional<NSAttributedString> attributedText) {
    // Goes through setText so the empty-when-unset rule applies, then restores the given
    // attributes; none on a field ends as an empty string with an unstyled empty attributed copy.
    setText(attributedText ? std::optional<std::string>(attributedText->string()) : std::nullopt);
    if (attributedText) attributedText_ = std::move(attributedText);
}

const objc::Class& UILabel::classObject() {
    static const objc::Class& cls = objc::classNamed("UILabel", UIView::classObject());
    return cls;
}

UILabel::UILabel(const objc::Class& objcClass, const CGRect& frame)
    : UIView(objcClass, frame), TextContent(false), font_(UIFont::defaultLabelFont()) {}

CGSize UILabel::measure(std::optional<CGFloat> width) const {
    const auto& shown = text();
    // Absent or empty text measures 0 x 0 without calling the measurer.
    if (!shown || shown->empty()) return {};
    return UITextMeasurement::measure(*shown, *font_, width,
                                      numberOfLines_ > 0 ? std::optional<int>(numberOfLines_) : std::nullopt);
}

CGSize UILabel::intrinsicContentSize() const {
    // Wraps only when more than one line is allowed and a preferred width is set. numberOfLines 0
    // with width 200 measures at 200; numberOfLines 1 measures unbounded.
    const bool wraps = numberOfLines_ != 1 && preferredMaxLayoutWidth_ > 0;
    return measure(wraps ? std::optional<CGFloat>(preferredMaxLayoutWidth_) : std::nullopt);
}

CGSize UILabel::sizeThatFits(CGSize size) const {
    // Infinite, NaN, zero or negative widths all measure unbounded.
    const bool bounded = std::isfinite(size.width) && size.width > 0;
    return measure(bounded ? std::optional<CGFloat>(size.width) : std::nullopt);
}

const objc::Class& UITextField::classObject() {
    static const objc::Class& cls = objc::classNamed("UITextField", UIControl::classObject());
    return cls;
}

UITextField::UITextField(const objc::Class& objcClass, const CGRect& frame)
    : UIControl(objcClass, frame), TextContent(true) {}

namespace {

// The text with `inserted` at its end, made in one buffer (a paste may be megabytes).
std::string withTextAppended(const std::optional<std::string>& text, std::string_view inserted) {
    std::string updated;
    // Reserves the combined size once, so appending a large paste does not reallocate repeatedly.
    updated.reserve((text ? text->size() : 0) + inserted.size());
    if (text) updated += *text;
    foundation::appendReplacingInvalidUTF8(updated, inserted);
    return updated;
}

}  // namespace

void UITextField::insertText(std::string_view inserted) {
    // A field always accepts input; the whole text is replaced, so any attributes are dropped.
    setText(withTextAppended(text(), inserted));
}

const objc::Class& UITextView::classObject() {
    static const objc::Class& cls = objc::classNamed("UITextView", UIView::classObject());
    return cls;
}

UITextView::UITextView(const objc::Class& objcClass, const CGRect& frame)
    : UIView(objcClass, frame), TextContent(true) {}

}  // namespace uikit

namespace uikit {

CGSize UITextView::intrinsicContentSize() const {
    // A scrolling text view has no intrinsic size in either direction.
    if (scrollEnabled_) return {UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric};
    const auto& shown = text();
    const CGFloat width = frame().size.width;
    const auto font = font_ ? font_ : UIFont::systemFont(12);
    // Empty text is measured as one space, so an empty view keeps one line's height. A zero width
    // measures unbounded, an unset font falls back to 12 points, and only the height is reported.
    CGSize size = UITextMeasurement::measure(shown && !shown->empty() ? *shown : std::string_view(" "), *font,
                                             width > 0 ? std::optional<CGFloat>(width) : std::nullopt);
    return CGSize{UIViewNoIntrinsicMetric, size.height};
}

void UITextView::insertText(std::string_view inserted) {
    // A non-editable view ignores the input, and its delegate hears nothing.
    if (!editable_) return;
    setText(withTextAppended(text(), inserted));
    if (auto listener = delegate_.lock()) listener->textViewDidChange(*this);
}

}  // namespace uikit
