/*
 * Builds one option button of a text-choice question: a one-line label, the form's button style in
 * the theme's accent colours, a width rule from `TextChoiceItemWidth`, and the selected trait and
 * identifier for accessibility. A tap reaches the view model through the item's weak question
 * reference and selects or deselects the option there.
 */
#include "PrivateSide/Form/Views/Questions/TextChoiceItemView.hpp"

#include <algorithm>
#include <limits>
#include <memory>

#include "PrivateSide/Form/Views/FormEnvironment.hpp"
#include "PrivateSide/Form/Views/TovenmarkButtonStyle.hpp"
#include "PrivateSide/Form/Views/ViewHelpers.hpp"
#include "platform/swiftui/ViewGraph.hpp"

namespace tvm {

using swiftui::Color;
using swiftui::View;

namespace {

// A second tap on the chosen option takes the answer back; a tap on any other chooses it.
void applyTapRule(TextChoiceQuestionViewModel& viewModel, const TextChoiceOption& option) {
    // Ids are compared, so when an id repeats, a tap on any button carrying the selected id
    // deselects it.
    if (viewModel.selectedId() == option.id) {
        viewModel.deselect(option.id);
    } else {
        viewModel.select(option.id, option.isOpenText);
    }
}

View textChoiceItemBody(const TextChoiceItemView& item, swiftui::ViewContext& context) {
    const auto colors = nafTheme(context.environment()).colors;
    const bool hugged = item.width.kind == TextChoiceItemWidth::Kind::hugged;

    auto label = View::text(item.option.label).lineLimit(1);
    // Hugged labels get their padding before the full-width frame, so the label's ideal width
    // includes the padding.
    if (hugged) label = label.padding(swiftui::Edges::horizontal, item.huggedHorizontalPadding);
    label = label.frame(View::FrameOptions{.maxWidth = kUnlimited});

    const auto variant = item.buttonVariant == TextChoiceButtonVariant::filled
                             ? TovenmarkButtonStyle::Variant::filled
                             : TovenmarkButtonStyle::Variant::outline;
    const TovenmarkButtonStyle::Colors styleColors{Color(colors.accent), Color(colors.onAccent),
                                                   Color(colors.accentContainer),
                                                   Color(colors.onAccentContainer)};
    auto button =
        View::button(
            [question = item.question, option = item.option] {
                // A tap that comes after the question's view model is gone does nothing.
                if (const auto model = question.lock()) applyTapRule(*model, option);
            },
            label)
            .buttonStyle(std::make_shared<TovenmarkButtonStyle>(variant, styleColors, item.isSelected));
    if (hugged) {
        button = button.frame(
            View::FrameOptions{.minWidth = item.width.minWidth, .idealWidth = item.width.minWidth});
        if (item.width.equalWidth) {
            // Example: `minWidth` 148 and `equalWidth` 170 give a fixed width of 170; an
            // `equalWidth` of 100 gives 148.
            button = button.frame(std::max(item.width.minWidth, *item.width.equalWidth), std::nullopt);
        }
    } else {
        button = button.frame(View::FrameOptions{.maxWidth = kUnlimited});
    }
    // The selected trait follows `isSelected`, which the arrangement computes from the model's
    // selected id.
    button = button.accessibilityAddTraits(item.isSelected ? swiftui::AccessibilityTraits::isSelected
                                                           : swiftui::AccessibilityTraits::none);
    if (item.accessibilityIdentifier) button = button.accessibilityIdentifier(*item.accessibilityIdentifier);
    return button;
}

}  // namespace

View TextChoiceItemView::view() const {
    return View::component("TextChoiceItemView", *this, &textChoiceItemBody);
}

}  // namespace tvm
