#pragma once

#include <functional>
#include <string>

#include "platform/swiftui/View.hpp"

namespace tvm {

using swiftui::CGFloat;

/// The editing area of the form's text input: on systems 16 and later a text field that wraps and grows
/// by lines, focused by a tap anywhere in it; before, a text editor with the placeholder drawn behind
/// it. It keeps one state, its keyboard focus (unfocused at first), and reports each gain of focus.
struct MultilineTextInputView {
    swiftui::Binding<std::string> text = swiftui::Binding<std::string>::constant({});
    std::string placeholder{};
    swiftui::Color textColor{};
    swiftui::Color placeholderColor{};  // the fallback editor's placeholder
    std::string accessibilityLabel{};
    std::string accessibilityIdentifier{};
    /// Called each time the editor gains focus; losing it calls nothing.
    std::function<void()> onFocused{};
    // The text field's look; the fallback editor has its own fixed values (14, 6, 12).
    CGFloat fontSize = 14;
    CGFloat lineSpacing = 6;
    CGFloat containerPadding = 12;

    swiftui::View view() const;
};

/// The fixed values of the editor used before systems 16: the text view's own line-fragment padding and
/// container inset are taken off the container padding, so its text sits where the field's would.
struct FallbackTextEditorMetrics {
    static constexpr CGFloat fontSize = 14;
    static constexpr CGFloat lineSpacing = 6;
    static constexpr CGFloat containerPadding = 12;
    static constexpr CGFloat textViewLineFragmentPadding = 5;
    static constexpr CGFloat textViewContainerInset = 8;
};

}  // namespace tvm
