/*
 * Provides the question title font shared with other question views and builds the open-text
 * question: its title above a TovenmarkTextInputView bound to the view model's text. The body
 * observes the view model and reads the theme and the orientation at each render. The input's look
 * and limits are fixed here.
 */
#include "PrivateSide/Form/Views/Questions/OpenTextContentView.hpp"

#include <limits>

#include "PrivateSide/Form/Views/FormEnvironment.hpp"
#include "PrivateSide/Form/Views/LayoutOrientation.hpp"
#include "PrivateSide/Form/Views/Questions/TextInputView.hpp"
#include "platform/swiftui/ViewGraph.hpp"

namespace tvm {

using swiftui::View;

const swiftui::Font& questionTitleFont() {
    // A function-local static built once on first call, so every caller receives the same font
    // object by reference.
    static const swiftui::Font font = swiftui::Font::title3().withWeight(swiftui::Font::Weight::regular);
    return font;
}

namespace {

View openTextContentBody(const OpenTextContentView& self, swiftui::ViewContext& context) {
    const auto& viewModel = self.viewModel;
    const auto topSpacing = self.questionTopSpacing;
    // Without a view model the body is an empty view.
    if (!viewModel) return View();
    context.observe(viewModel);
    constexpr auto unlimited = std::numeric_limits<swiftui::CGFloat>::infinity();
    const auto colors = nafTheme(context.environment()).colors;
    const bool landscape = LayoutOrientation(context.environment()).isLandscape();
    const auto& question = viewModel->question;
    const auto title =
        View::text(question.questionText)
            .font(questionTitleFont())
            .foregroundColor(swiftui::Color(colors.onSurface))
            .multilineTextAlignment(swiftui::TextAlignment::leading)
            .frame(View::FrameOptions{.maxWidth = unlimited, .alignment = swiftui::Alignment::leading()})
            .padding(swiftui::Edges::top, topSpacing)
            .accessibilityAddTraits(swiftui::AccessibilityTraits::isHeader);
    // The gap between the title and the input is 8 points in landscape and 16 in portrait.
    const auto gap = View::spacer().frame(std::nullopt, landscape ? 8 : 16);
    TovenmarkTextInputView input;
    // The input edits the view model's text through this binding.
    input.text = viewModel->textBinding();
    input.placeholder = question.placeholder;
    input.colors = {swiftui::Color(colors.onSurface), swiftui::Color(colors.onSurfaceVariant),
                    swiftui::Color(colors.inputSurface), swiftui::Color(colors.outline)};
    input.validation = TovenmarkTextInputView::Validation{250};
    input.minHeight = 120;
    input.accessibilityLabel = question.questionText;
    // A fixed identifier, unlike the per-kind, per-position identifier built by
    // questionAccessibilityIdentifier.
    input.accessibilityIdentifier = OpenTextContentView::inputAccessibilityIdentifier;
    input.scrollAnchor = "tovenmarkTextInput";
    input.cornerRadius = 8;
    input.borderWidth = 1;
    input.counterFontSize = 12;
    input.counterTopSpacing = 4;
    return View::vStack({title, gap, input.view()}, CGFloat{0}, swiftui::HorizontalAlignment::leading)
        .frame(View::FrameOptions{.maxWidth = unlimited});
}

}  // namespace

View OpenTextContentView::view() const {
    return View::component("OpenTextContentView", *this, &openTextContentBody);
}

}  // namespace tvm
