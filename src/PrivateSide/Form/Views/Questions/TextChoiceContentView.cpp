/*
 * Renders a text-choice question as one vertical column: the title as a header, a fixed gap, and
 * the option arrangement for the orientation. While the selected option is an open-text one, it
 * adds a second gap and a text input that edits the view model's open text. The body observes the
 * view model, so selecting or deselecting rebuilds it and adds or removes the input. Colours come
 * from the theme in the environment.
 */
#include "PrivateSide/Form/Views/Questions/TextChoiceContentView.hpp"

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "PrivateSide/Form/Views/FormEnvironment.hpp"
#include "PrivateSide/Form/Views/LayoutOrientation.hpp"
#include "PrivateSide/Form/Views/Questions/OpenTextContentView.hpp"
#include "PrivateSide/Form/Views/Questions/TextChoiceArrangements.hpp"
#include "PrivateSide/Form/Views/Questions/TextInputView.hpp"
#include "PrivateSide/Form/Views/ViewHelpers.hpp"
#include "platform/swiftui/ViewGraph.hpp"

namespace tvm {

using swiftui::CGFloat;
using swiftui::Color;
using swiftui::View;

namespace {

constexpr CGFloat kLandscapeChoiceSpacing = 16;

// The input of a chosen open-text option: it edits the model's typed text through its update rule.
View openTextInput(const std::shared_ptr<TextChoiceQuestionViewModel>& viewModel, const NAFColors& colors) {
    // The binding closures capture a weak reference, so the input does not keep the view model
    // alive. Once the model is gone, reads return an empty string and writes are dropped.
    std::weak_ptr<TextChoiceQuestionViewModel> model = viewModel;
    TovenmarkTextInputView input;
    input.text = swiftui::Binding<std::string>(
        [model] {
            const auto alive = model.lock();
            return alive ? alive->openText() : std::string();
        },
        [model](std::string text) {
            if (const auto alive = model.lock()) alive->updateOpenText(text);
        });
    input.placeholder = "";
    input.colors = {Color(colors.onSurface), Color(colors.onSurfaceVariant), Color(colors.inputSurface),
                    Color(colors.outline)};
    input.validation = TovenmarkTextInputView::Validation{250};
    input.minHeight = 120;
    input.accessibilityLabel = "";
    input.accessibilityIdentifier = "t_tvm_naf_otherText";
    input.scrollAnchor = "tovenmarkTextInput";
    input.cornerRadius = 8;
    input.borderWidth = 1;
    input.counterFontSize = 12;
    input.counterTopSpacing = 4;
    return input.view();
}

}  // namespace

namespace {

View textChoiceContentBody(const TextChoiceContentView& self, swiftui::ViewContext& context) {
    context.observe(self.viewModel);
    const auto colors = nafTheme(context.environment()).colors;
    // Orientation decides three things below: the title's alignment, which arrangement is used and
    // the gap above the input.
    const bool landscape = LayoutOrientation(context.environment()).isLandscape();
    const auto& model = *self.viewModel;

    std::vector<View> rows;
    // The title is centred across the full width in landscape and aligned leading in portrait.
    rows.push_back(View::text(model.question().questionText)
                       .font(questionTitleFont())
                       .foregroundColor(Color(colors.onSurface))
                       .multilineTextAlignment(swiftui::TextAlignment::leading)
                       .frame(View::FrameOptions{.maxWidth = kUnlimited,
                                                 .alignment = landscape ? swiftui::Alignment::center()
                                                                        : swiftui::Alignment::leading()})
                       .padding(swiftui::Edges::top, self.questionTopSpacing)
                       .accessibilityAddTraits(swiftui::AccessibilityTraits::isHeader));
    // A spacer framed only in height makes the gap exactly `questionToChoicesSpacing`.
    rows.push_back(View::spacer().frame(std::nullopt, self.questionToChoicesSpacing));
    rows.push_back(landscape ? TextChoiceLandscapeView{self.viewModel, kLandscapeChoiceSpacing}.view()
                             : TextChoicePortraitView{self.viewModel}.view());
    // Only a selected option with `isOpenText` adds the input; the gap above it is 8 in landscape
    // and 16 in portrait.
    if (const auto selected = model.selectedOption(); selected && selected->isOpenText) {
        rows.push_back(View::spacer().frame(std::nullopt, landscape ? 8 : 16));
        rows.push_back(openTextInput(self.viewModel, colors));
    }
    // Spacing is 0 because every gap comes from the spacers added above.
    return View::vStack(std::move(rows), 0, swiftui::HorizontalAlignment::leading)
        .frame(View::FrameOptions{.maxWidth = kUnlimited});
}

}  // namespace

View TextChoiceContentView::view() const {
    return View::component("TextChoiceContentView", *this, &textChoiceContentBody);
}

}  // namespace tvm
