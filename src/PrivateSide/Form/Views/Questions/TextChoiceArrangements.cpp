/*
 * Builds the arrangements of a text-choice question's option buttons, all made from the same
 * `optionButtons` helper. Landscape uses the grid layout, or falls back to the portrait view below
 * version 16. Portrait picks side by side or stacked from the question's portrait layout. Side by
 * side lets a `ViewThatFits` choose between the equal-width row and the stacked list from 16 on;
 * before that, it measures widths through preferences kept in component state. Each component
 * observes the view model, so a change of selection rebuilds the buttons with new `isSelected`
 * values.
 */
#include "PrivateSide/Form/Views/Questions/TextChoiceArrangements.hpp"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "PrivateSide/Form/Views/Questions/TextChoiceLayouts.hpp"
#include "PrivateSide/Form/Views/ViewHelpers.hpp"
#include "platform/swiftui/PlatformVersion.hpp"
#include "platform/swiftui/ViewGraph.hpp"

namespace tvm {

using swiftui::View;

namespace {

constexpr CGFloat kHuggedHorizontalPadding = 24;
constexpr CGFloat kStackedSpacing = 16;

// Custom `Layout` containers and `ViewThatFits` are used only on platform version 16 or later;
// below that, the arrangements fall back to plain stacks and width measurement.
bool hasCustomLayouts() {
    return swiftui::PlatformVersion::isAtLeast(16);
}

// One button per displayed option, identified by the option's id (a repeated id is told apart by its
// occurrence, so each button keeps an identity of its own).
std::vector<View> optionButtons(const std::shared_ptr<TextChoiceQuestionViewModel>& viewModel,
                                const TextChoiceItemWidth& width,
                                const std::function<View(View)>& decorate = {}) {
    std::vector<View> buttons;
    const auto options = viewModel->displayedOptions();
    std::vector<std::string> ids;
    for (const auto& option : options) ids.push_back(option.id);
    const auto identities = distinctIdentities(ids);
    for (std::size_t index = 0; index < options.size(); ++index) {
        const auto& option = options[index];
        // `isSelected` compares ids, so when an id repeats, every button carrying the selected id
        // shows as selected.
        auto button =
            TextChoiceItemView{
                .option = option,
                .isSelected = viewModel->selectedId() == option.id,
                .buttonVariant = viewModel->question().buttonVariant,
                .width = width,
                .question = viewModel,
                .huggedHorizontalPadding = kHuggedHorizontalPadding,
                .accessibilityIdentifier = textChoiceOptionIdentifier(*viewModel, option),
            }
                .view();
        // `decorate` runs before `.id`, so the identity goes on the outermost view, around the
        // measuring modifiers.
        if (decorate) button = decorate(std::move(button));
        buttons.push_back(button.id(identities[index]));
    }
    return buttons;
}

}  // namespace

std::optional<std::string> textChoiceOptionIdentifier(const TextChoiceQuestionViewModel& viewModel,
                                                      const TextChoiceOption& option) {
    // An open-text option gets the fixed identifier without any lookup, even when its id is
    // missing from the map.
    if (option.isOpenText) return "t_tvm_naf_textChoice_other";
    const auto& indices = viewModel.optionIndicesByID();
    const auto found = indices.find(option.id);
    if (found == indices.end()) return std::nullopt;
    // The number is looked up by id, so it does not depend on where the option sits among the
    // displayed options.
    return "t_tvm_naf_textChoice_" + std::to_string(found->second);
}

// TextChoiceLandscapeView

View TextChoiceLandscapeView::view() const {
    return View::component("TextChoiceLandscapeView", [self = *this](swiftui::ViewContext& context) {
        context.observe(self.viewModel);
        View content;
        if (hasCustomLayouts()) {
            content = View::layout(std::make_shared<TextChoiceGridLayout>(self.choiceSpacing),
                                   optionButtons(self.viewModel, TextChoiceItemWidth::fill()));
        } else {
            // Below 16, the landscape grid is replaced by the whole portrait arrangement, still
            // wrapped as one accessibility container.
            content = TextChoicePortraitView{self.viewModel}.view();
        }
        return content.accessibilityElement(swiftui::AccessibilityChildBehavior::contain);
    });
}

// TextChoicePortraitView

View TextChoicePortraitView::view() const {
    return View::component("TextChoicePortraitView", [self = *this](swiftui::ViewContext& context) {
        context.observe(self.viewModel);
        if (self.viewModel->question().choicesLayoutOnPortrait == TextChoiceLayout::horizontal) {
            return TextChoiceSideBySideView{self.viewModel}.view();
        }
        return TextChoiceStackedView{self.viewModel, kStackedSpacing}.view();
    });
}

// TextChoiceSideBySideView

bool TextChoiceSideBySideView::fitsSideBySide(std::size_t count, CGFloat widestButtonWidth,
                                              CGFloat availableWidth) const {
    // Worked example: three buttons, widest measured 120, `buttonMinWidth` 148, spacing 24. Then
    // 2*24 + 3*148 = 492, so the row fits in 492 but not in 491.
    const CGFloat widest = std::max(widestButtonWidth, buttonMinWidth);
    // An unmeasured width is still 0, so it means "does not fit" and the stacked list is chosen
    // first; `!(x > 0)` also rejects NaN.
    if (count == 0 || !(widest > 0) || !(availableWidth > 0)) return false;
    const auto n = static_cast<CGFloat>(count);
    return (n - 1) * choiceSpacing + widest * n <= availableWidth;
}

View TextChoiceSideBySideView::view() const {
    return View::component("TextChoiceSideBySideView", [self = *this](swiftui::ViewContext& context) {
        context.observe(self.viewModel);
        // Both states persist across renders and are written only by the preference callbacks
        // below, and only with positive widths.
        const auto widestButtonWidth = context.state<CGFloat>(0);
        const auto availableWidth = context.state<CGFloat>(0);
        const auto contain = swiftui::AccessibilityChildBehavior::contain;
        const auto stacked = TextChoiceStackedView{self.viewModel, kStackedSpacing}.view();

        if (hasCustomLayouts()) {
            const auto row =
                View::layout(std::make_shared<EqualWidthHStack>(self.choiceSpacing, self.buttonMinWidth),
                             optionButtons(self.viewModel, TextChoiceItemWidth::hugged(self.buttonMinWidth)))
                    .frame(View::FrameOptions{.maxWidth = kUnlimited});
            // `ViewThatFits` tries the row first, and takes the stacked list when the row's
            // claimed width exceeds the horizontal space.
            return View::viewThatFits({row, stacked}, swiftui::Axes::horizontal)
                .frame(View::FrameOptions{.maxWidth = kUnlimited})
                .accessibilityElement(contain);
        }

        // Before custom layouts: measure the buttons at their ideal widths in a hidden row, and the width
        // there is, then show the row only when it fits.
        const auto count = self.viewModel->displayedOptions().size();
        View content = stacked;
        if (self.fitsSideBySide(count, widestButtonWidth.get(), availableWidth.get())) {
            content =
                View::hStack(optionButtons(self.viewModel, TextChoiceItemWidth::hugged(
                                                               self.buttonMinWidth, widestButtonWidth.get())),
                             self.choiceSpacing, swiftui::VerticalAlignment::center)
                    .frame(View::FrameOptions{.maxWidth = kUnlimited});
        }
        // The hidden row is built on every render whichever arrangement shows. Each button is
        // fixed to its ideal width and reports it through `ReportedWidthPreferenceKey`. The row is
        // hidden from accessibility so the options are not read twice.
        const auto measuringRow =
            View::hStack(optionButtons(self.viewModel, TextChoiceItemWidth::hugged(self.buttonMinWidth),
                                       [](View button) {
                                           return button.fixedSize(true, false)
                                               .background(widthReader<ReportedWidthPreferenceKey>());
                                       }),
                         self.choiceSpacing, swiftui::VerticalAlignment::center)
                .hidden()
                .accessibilityHidden(true);
        // Opacity stays 0 until a button width arrives, so the stacked list that `fitsSideBySide`
        // picks before measuring is not seen before the row may replace it.
        return content.opacity(widestButtonWidth.get() > 0 ? 1 : 0)
            .background(widthReader<WidthPreferenceKey>())
            .onPreferenceChange<WidthPreferenceKey>([availableWidth](const CGFloat& width) {
                // Non-positive widths are ignored, so a zero report never resets a known width;
                // for the button width, a reset would make the content invisible again.
                if (width > 0) availableWidth.set(width);
            })
            .background(measuringRow)
            .onPreferenceChange<ReportedWidthPreferenceKey>([widestButtonWidth](const CGFloat& width) {
                if (width > 0) widestButtonWidth.set(width);
            })
            .accessibilityElement(contain);
    });
}

// TextChoiceStackedView

View TextChoiceStackedView::view() const {
    return View::component("TextChoiceStackedView", [self = *this](swiftui::ViewContext& context) {
        context.observe(self.viewModel);
        return View::vStack(optionButtons(self.viewModel, TextChoiceItemWidth::fill()), self.choiceSpacing,
                            swiftui::HorizontalAlignment::center)
            .frame(View::FrameOptions{.maxWidth = kUnlimited})
            .accessibilityElement(swiftui::AccessibilityChildBehavior::contain);
    });
}

}  // namespace tvm
