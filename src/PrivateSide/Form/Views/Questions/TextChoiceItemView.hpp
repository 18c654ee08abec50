#pragma once

#include <functional>
#include <optional>
#include <string>

#include "PrivateSide/Form/Model/NAFElement.hpp"
#include "platform/swiftui/View.hpp"

namespace tvm {

using swiftui::CGFloat;

/// How wide an option button is.
struct TextChoiceItemWidth {
    enum class Kind { hugged, fill };

    Kind kind = Kind::fill;
    /// `hugged`: at least this wide, and this wide ideally; the label gets extra room on both sides.
    CGFloat minWidth = 0;
    /// `hugged`: when set, the button is fixed to the larger of `minWidth` and this.
    std::optional<CGFloat> equalWidth{};

    static TextChoiceItemWidth hugged(CGFloat minWidth, std::optional<CGFloat> equalWidth = std::nullopt) {
        return {Kind::hugged, minWidth, equalWidth};
    }
    /// All the width the button is offered.
    static TextChoiceItemWidth fill() { return {}; }

    friend bool operator==(const TextChoiceItemWidth&, const TextChoiceItemWidth&) = default;
};

/// One option of a text-choice question as a button in the form's button look, coloured from the
/// form's theme in the environment, filled or outlined as the question says, and selected when its
/// option is the chosen one.
struct TextChoiceItemView {
    TextChoiceOption option{};
    bool isSelected = false;
    TextChoiceButtonVariant buttonVariant = TextChoiceButtonVariant::outline;
    TextChoiceItemWidth width{};
    std::function<void()> onTap{};
    CGFloat huggedHorizontalPadding = 24;
    /// The identifier the arrangement gives the option, carried by the button itself so that a tap on
    /// the identified element reaches it.
    std::optional<std::string> accessibilityIdentifier{};

    swiftui::View view() const;
};

}  // namespace tvm
