/*
 * Turns a view hierarchy into readable text, one line per view. `describeView` builds a view's
 * line from its class name, identifier, tag, frame and layer styling, then details for the first
 * matching kind of view (label, text view, button, image view, scroll view), then accessibility
 * flags. `outline` walks the tree depth-first through `appendTree` and indents each line by its
 * depth. Long texts are cut through `quoted`, so one huge string cannot swamp the outline.
 */
#include "platform/uikit/UIViewOutline.hpp"

#include <fmt/format.h>

#include <string_view>

#include "platform/foundation/StringUnicode.hpp"

#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIScrollView.hpp"
#include "platform/uikit/UITextViews.hpp"
#include "platform/uikit/UIView.hpp"

namespace uikit {

namespace {

// A null color prints as "none" instead of going through `UIColor`.
std::string describeColor(const CGColorRef& color) {
    if (!color) return "none";
    return UIColor::withCGColor(color)->description();
}

// An outline shows the start of a long text (a paste of megabytes) and its length, not all of it.
constexpr std::size_t kOutlineTextBytes = 512;

// A text that fits within 512 bytes prints whole in quotes. A longer one prints only the prefix
// that `utf8PrefixWithin` keeps, followed by its full size. For example, a 2000-byte paste prints
// as at most 512 bytes, then "… (2000 bytes)".
std::string quoted(std::string_view text) {
    const auto shown = foundation::utf8PrefixWithin(text, kOutlineTextBytes);
    if (shown.size() == text.size()) return fmt::format("\"{}\"", text);
    return fmt::format("\"{}\"… ({} bytes)", shown, text.size());
}

// An absent text prints as none, while an empty one prints as "", so the two stay distinguishable.
std::string quoted(const std::optional<std::string>& text) {
    return text ? quoted(std::string_view(*text)) : std::string("none");
}

// Pre-order walk: a view's line comes before its subviews' lines, indented two spaces per level
// (depth 2 gives four spaces).
void appendTree(std::string& out, const UIView& view, int depth) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += describeView(view);
    out += '\n';
    for (const auto& sub : view.subviews()) appendTree(out, *sub, depth + 1);
}

}  // namespace

// A zero tag, zero corner radius, zero border width or missing background is left out, which keeps
// lines short for plain views.
std::string describeView(const UIView& view) {
    std::string line = view.objcClass().name();
    if (const auto& identifier = view.accessibilityIdentifier()) line += fmt::format(" #{}", *identifier);
    if (view.tag() != 0) line += fmt::format(" tag={}", view.tag());
    const CGRect frame = view.frame();
    line += fmt::format(" frame=({}, {}, {}, {})", frame.origin.x, frame.origin.y, frame.size.width,
                        frame.size.height);
    if (view.isHidden()) line += " hidden";
    if (view.backgroundColor()) line += " background=" + describeColor(view.backgroundColor());
    const auto& layer = *view.layer();
    if (layer.cornerRadius != 0) line += fmt::format(" cornerRadius={}", layer.cornerRadius);
    if (layer.borderWidth != 0) {
        line += fmt::format(" border={} {}", layer.borderWidth, describeColor(layer.borderColor));
    }
    // Only the first branch whose cast succeeds adds kind-specific details.
    if (const auto* label = dynamic_cast<const UILabel*>(&view)) {
        line += fmt::format(" text={} color={} font={}", quoted(label->text()),
                            label->textColor()->description(), label->font()->description());
    } else if (const auto* textView = dynamic_cast<const UITextView*>(&view)) {
        line +=
            fmt::format(" text={}{}", quoted(textView->text()), textView->isEditable() ? " editable" : "");
    } else if (const auto* button = dynamic_cast<const UIButton*>(&view)) {
        // A button without a current title shows no title, color or font, but its tint is always
        // written.
        if (const auto title = button->currentTitle()) {
            line += fmt::format(" title={} titleColor={} font={}", quoted(std::string_view(*title)),
                                button->currentTitleColor()->description(),
                                button->titleLabel()->font()->description());
        }
        if (const auto image = button->currentImage()) line += " image=" + image->description();
        if (const auto image = button->currentBackgroundImage())
            line += " backgroundImage=" + image->description();
        line += " tint=" + describeColor(view.tintColor());
        if (button->isHighlighted()) line += " highlighted";
        if (button->isSelected()) line += " selected";
        if (!button->isEnabled()) line += " disabled";
    } else if (const auto* imageView = dynamic_cast<const UIImageView*>(&view)) {
        line += " image=" + (imageView->image() ? imageView->image()->description() : std::string("none"));
        line += " tint=" + describeColor(view.tintColor());
    } else if (const auto* scroll = dynamic_cast<const UIScrollView*>(&view)) {
        line +=
            fmt::format(" contentSize=({}, {})", scroll->contentSize().width, scroll->contentSize().height);
    }
    // The accessibility label and flags are appended for every kind of view, after the
    // kind-specific details.
    if (const auto& label = view.accessibilityLabel()) line += " label=" + quoted(std::string_view(*label));
    if (view.isAccessibilityElement()) line += " [element]";
    if (view.accessibilityViewIsModal()) line += " [modal]";
    return line;
}

// The root is at depth 0, and every line, including the last, ends with a newline.
std::string outline(const UIView& root) {
    std::string out;
    appendTree(out, root, 0);
    return out;
}

}  // namespace uikit
