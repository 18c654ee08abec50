/*
 * Builds the body of a descriptive-text view: the view model's title, centred across the full
 * width in the question font and the theme's onSurface colour, marked as a header. The body is
 * handed to the view system as a named component together with the view's value.
 */
#include "PrivateSide/Form/Views/Questions/DescriptiveTextContentView.hpp"

#include <limits>

#include "PrivateSide/Form/Views/FormEnvironment.hpp"
#include "PrivateSide/Form/Views/Questions/OpenTextContentView.hpp"
#include "platform/swiftui/ViewGraph.hpp"

namespace tvm {

namespace {

swiftui::View descriptiveTextContentBody(const DescriptiveTextContentView& self,
                                         swiftui::ViewContext& context) {
    const auto theme = nafTheme(context.environment());
    swiftui::View::FrameOptions fill;
    fill.maxWidth = std::numeric_limits<swiftui::CGFloat>::infinity();
    fill.alignment = swiftui::Alignment::center();
    // Without a view model an empty text is shown rather than no view at all.
    return swiftui::View::text(self.viewModel ? self.viewModel->question.title : std::string())
        .font(questionTitleFont())
        .foregroundColor(swiftui::Color(theme.colors.onSurface))
        .multilineTextAlignment(swiftui::TextAlignment::center)
        .frame(fill)
        .accessibilityAddTraits(swiftui::AccessibilityTraits::isHeader);
}

}  // namespace

swiftui::View DescriptiveTextContentView::view() const {
    return swiftui::View::component("DescriptiveTextContentView", *this, &descriptiveTextContentBody);
}

}  // namespace tvm
