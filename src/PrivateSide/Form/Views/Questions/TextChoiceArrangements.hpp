#pragma once

// The arrangements of a text-choice question's option buttons: a grid in landscape where custom layouts
// exist, otherwise side by side (one row of equally wide buttons when it fits) or stacked, as the
// question's portrait layout says. Each observes the question's view model and is built from it alone.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "PrivateSide/Form/Views/Questions/TextChoiceItemView.hpp"
#include "PrivateSide/Form/Views/Questions/TextChoiceQuestionViewModel.hpp"
#include "platform/swiftui/View.hpp"

namespace tvm {

/// The options in a grid where custom layouts exist (from 16.0), else the portrait arrangement; an
/// accessibility container either way.
struct TextChoiceLandscapeView {
    std::shared_ptr<TextChoiceQuestionViewModel> viewModel;
    CGFloat choiceSpacing = 16;

    swiftui::View view() const;
};

/// Side by side when the question's portrait layout is horizontal, else stacked 16 apart.
struct TextChoicePortraitView {
    std::shared_ptr<TextChoiceQuestionViewModel> viewModel;

    swiftui::View view() const;
};

/// One row of equally wide buttons when it fits the width, else the stacked list. From 16.0 a
/// `ViewThatFits` decides; before, the buttons and the width are measured through preferences, and the
/// arrangement stays invisible until a button width has been measured.
struct TextChoiceSideBySideView {
    std::shared_ptr<TextChoiceQuestionViewModel> viewModel;
    CGFloat choiceSpacing = 24;
    CGFloat buttonMinWidth = 148;

    /// Whether `count` buttons of the larger of `widestButtonWidth` and `buttonMinWidth` fit side by side
    /// in `availableWidth`, `choiceSpacing` apart; false until both widths are measured.
    bool fitsSideBySide(std::size_t count, CGFloat widestButtonWidth, CGFloat availableWidth) const;

    swiftui::View view() const;
};

/// The buttons one under the other, each as wide as the arrangement, `choiceSpacing` apart.
struct TextChoiceStackedView {
    std::shared_ptr<TextChoiceQuestionViewModel> viewModel;
    CGFloat choiceSpacing = 16;

    swiftui::View view() const;
};

/// The identifier of an option's button: "t_tvm_naf_textChoice_other" for an open-text option, else
/// "t_tvm_naf_textChoice_" and the option's position in the question's whole list; none for an id the
/// question does not know.
std::optional<std::string> textChoiceOptionIdentifier(const TextChoiceQuestionViewModel& viewModel,
                                                      const TextChoiceOption& option);

}  // namespace tvm
