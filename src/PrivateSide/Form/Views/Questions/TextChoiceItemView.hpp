#pragma once

#include <memory>
#include <optional>
#include <string>

#include "PrivateSide/Form/Model/NAFElement.hpp"
#include "PrivateSide/Form/Views/Questions/TextChoiceQuestionViewModel.hpp"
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
/// option is the chosen one. A tap chooses the option in the question, while the question lives, or
/// takes the answer back when the option is the chosen one. Compared by its properties (the question by
/// identity), so a question that renders again leaves its unchanged options as they are.
struct TextChoiceItemView {
    TextChoiceOption option{};
    bool isSelected = false;
    TextChoiceButtonVariant buttonVariant = TextChoiceButtonVariant::outline;
    TextChoiceItemWidth width{};
    std::weak_ptr<TextChoiceQuestionViewModel> question{};
    CGFloat huggedHorizontalPadding = 24;
    /// The identifier the arrangement gives the option, carried by the button itself so that a tap on
    /// the identified element reaches it.
    std::optional<std::string> accessibilityIdentifier{};

    swiftui::View view() const;

    friend bool operator==(const TextChoiceItemView& a, const TextChoiceItemView& b) {
        const bool sameQuestion =
            !a.question.owner_before(b.question) && !b.question.owner_before(a.question);
        return sameQuestion && a.option == b.option && a.isSelected == b.isSelected &&
               a.buttonVariant == b.buttonVariant && a.width == b.width &&
               a.huggedHorizontalPadding == b.huggedHorizontalPadding &&
               a.accessibilityIdentifier == b.accessibilityIdentifier;
    }
};

}  // namespace tvm
