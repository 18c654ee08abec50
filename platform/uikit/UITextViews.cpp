#include "platform/uikit/UITextViews.hpp"

namespace uikit {

TextContent::TextContent(bool emptyWhenUnset) : emptyWhenUnset_(emptyWhenUnset) {
    if (emptyWhenUnset_) setText(std::nullopt);
}

void TextContent::setText(std::optional<std::string> text) {
    if (!text && emptyWhenUnset_) text.emplace();
    attributedText_ = text ? std::optional<NSAttributedString>(NSAttributedString(*text)) : std::nullopt;
    text_ = std::move(text);
}

void TextContent::setAttributedText(std::optional<NSAttributedString> attributedText) {
    setText(attributedText ? std::optional<std::string>(attributedText->string()) : std::nullopt);
    if (attributedText) attributedText_ = std::move(attributedText);
}

const objc::Class& UILabel::classObject() {
    static const objc::Class& cls = objc::classNamed("UILabel", UIView::classObject());
    return cls;
}

UILabel::UILabel(const objc::Class& objcClass, const CGRect& frame)
    : UIView(objcClass, frame), TextContent(false), font_(UIFont::defaultLabelFont()) {}

const objc::Class& UITextField::classObject() {
    static const objc::Class& cls = objc::classNamed("UITextField", UIControl::classObject());
    return cls;
}

UITextField::UITextField(const objc::Class& objcClass, const CGRect& frame)
    : UIControl(objcClass, frame), TextContent(true) {}

const objc::Class& UITextView::classObject() {
    static const objc::Class& cls = objc::classNamed("UITextView", UIView::classObject());
    return cls;
}

UITextView::UITextView(const objc::Class& objcClass, const CGRect& frame)
    : UIView(objcClass, frame), TextContent(true) {}

}  // namespace uikit
