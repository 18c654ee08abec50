/*
 * Writes out the text, font, alignment and focus of every label, text field and text view in a
 * view tree as one string, and hashes such strings for comparison. `serializedContent` walks the
 * tree and asks `textSerializable` for an adapter for each view. Each adapter appends through the
 * shared helpers in a fixed order, so two captures of an unchanged tree give equal strings.
 */
#include "PrivateSide/Core/Detectors/ViewAnalysis/ViewContentComparator.hpp"

#include <fmt/format.h>

#include <vector>

#include "platform/cryptokit/SHA256.hpp"
#include "platform/uikit/UITextViews.hpp"

namespace tvm {

namespace {

// Each part starts with its label and ends with no separator. A missing text, attributed text or
// font writes "nil", and a missing font's size writes "0.0". For example, a label showing "Hi"
// with no attributed text and no font gives "    Text: Hi, nil|\n    Font: nil, 0.0|\n
// TextAlignment: " followed by the alignment's integer value.
void appendTextParts(std::string& out, const uikit::TextContent& content, const uikit::UIFont* font) {
    out += "    Text: ";
    out += content.text() ? std::string_view(*content.text()) : std::string_view("nil");
    out += ", ";
    out += content.attributedText() ? std::string_view(content.attributedText()->string())
                                    : std::string_view("nil");
    out += "|\n    Font: ";
    out += font ? std::string_view(font->fontName()) : std::string_view("nil");
    out += ", ";
    out += formatPointSize(font ? font->pointSize() : 0.0);
    out += "|\n    TextAlignment: ";
    out += fmt::format("{}", static_cast<int>(content.textAlignment()));
}

// Appended only for text fields and text views, after the alignment, so a change of focus alone
// changes the serialization.
void appendFirstResponder(std::string& out, const uikit::UIResponder& responder) {
    out += "|\n    IsFirstResponder: ";
    out += responder.isFirstResponder() ? "true" : "false";
}

}  // namespace

void LabelTextSerialization::appendTextSerialization(std::string& out) const {
    appendTextParts(out, label_, label_.font().get());
}

void TextFieldTextSerialization::appendTextSerialization(std::string& out) const {
    appendTextParts(out, field_, field_.font().get());
    appendFirstResponder(out, field_);
}

void TextViewTextSerialization::appendTextSerialization(std::string& out) const {
    appendTextParts(out, view_, view_.font().get());
    appendFirstResponder(out, view_);
}

// The checks run in this order and the first match wins. A view of no listed kind gets null, but
// the caller still visits its subviews.
std::unique_ptr<TextSerializable> textSerializable(const uikit::UIView& view) {
    if (const auto* label = dynamic_cast<const uikit::UILabel*>(&view)) {
        return std::make_unique<LabelTextSerialization>(*label);
    }
    if (const auto* field = dynamic_cast<const uikit::UITextField*>(&view)) {
        return std::make_unique<TextFieldTextSerialization>(*field);
    }
    if (const auto* textView = dynamic_cast<const uikit::UITextView*>(&view)) {
        return std::make_unique<TextViewTextSerialization>(*textView);
    }
    return nullptr;
}

std::string formatPointSize(double pointSize) {
    std::string text = fmt::format("{}", pointSize);
    // Any of '.', 'e', 'i' or 'n' marks a form that already reads as non-integral or non-finite.
    // So 17 prints "17" and becomes "17.0", while "12.5", "1e-05", "inf" and "nan" are kept as
    // they are.
    if (text.find_first_of(".ein") == std::string::npos) text += ".0";
    return text;
}

std::string ViewContentComparator::serializedContent(const uikit::UIView& view) const {
    std::string out;
    // Depth first without recursion, so no depth of nesting can exhaust the stack: subviews are pushed
    // last to first, so they are written first to last.
    std::vector<const uikit::UIView*> pending{&view};
    while (!pending.empty()) {
        const uikit::UIView* current = pending.back();
        pending.pop_back();
        if (const auto serializable = textSerializable(*current)) serializable->appendTextSerialization(out);
        const auto& subviews = current->subviews();
        for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) pending.push_back(it->get());
    }
    return out;
}

std::string ViewContentComparator::contentDigest(std::string_view text) {
    return cryptokit::SHA256::hash(text).hexString();
}

}  // namespace tvm
