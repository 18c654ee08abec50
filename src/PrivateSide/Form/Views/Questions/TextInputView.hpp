#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/swiftui/View.hpp"

namespace foundation {
class Bundle;
}  // namespace foundation

namespace tvm {

using swiftui::CGFloat;

/// The form's free-text input: a rounded, bordered box around the editing area
/// (`MultilineTextInputView`), with a character counter under it and a limit that cuts longer text when
/// `validation` is set. It keeps no text of its own: it edits the caller's binding. Each change of the
/// text and each gain of focus asks the sheet, on a later turn of the host's main loop, to scroll the box
/// into sight (the environment's `scrollToVisible`, with `scrollAnchor` and the bottom anchor); without
/// the host's main actor in the environment, nothing scrolls. The counter speaks through the host's main
/// bundle.
///
/// The defaults are the values the form builds every text input with.
struct TovenmarkTextInputView {
    struct Colors {
        swiftui::Color text{};             // the typed text
        swiftui::Color placeholderText{};  // the placeholder and the counter
        swiftui::Color background{};       // the fill of the box
        swiftui::Color border{};           // the border of the box
    };
    struct Validation {
        /// The most user-perceived characters (extended grapheme clusters) the text may hold.
        std::size_t characterLimit = 0;
    };

    static constexpr std::string_view counterFormatKey = "%lld / %lld";

    swiftui::Binding<std::string> text = swiftui::Binding<std::string>::constant({});
    std::string placeholder{};
    Colors colors{};
    /// None: no limit and no counter.
    std::optional<Validation> validation = Validation{250};
    CGFloat minHeight = 120;
    std::string accessibilityLabel{};
    std::string accessibilityIdentifier{};
    /// The box's identity, and the identifier handed to the scroll action.
    std::string scrollAnchor = "tovenmarkTextInput";
    CGFloat cornerRadius = 8;
    CGFloat borderWidth = 1;
    CGFloat counterFontSize = 12;
    CGFloat counterTopSpacing = 4;

    swiftui::View view() const;
};

/// The first `characterLimit` user-perceived characters of `text` when it holds more, else none (the
/// text may stay as it is). A character is never split.
std::optional<std::string> textCutToLimit(std::string_view text, std::size_t characterLimit);

/// The counter under the input: the host's translation of "%lld / %lld" (`bundle`, the host's main
/// bundle, default table) with the text's character count and the limit, as "12 / 250" without one. A
/// translation that is not a format of two integers is not used. Counting stops one past the limit, so a
/// text over it (a paste of megabytes, before the cut) reads as the limit plus one and costs no more
/// than that to count.
std::string characterCounterText(std::string_view text, std::size_t characterLimit,
                                 const foundation::Bundle& bundle);

}  // namespace tvm
