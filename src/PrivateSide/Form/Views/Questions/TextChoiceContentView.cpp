#include "PrivateSide/Form/Views/Questions/TextChoiceContentView.hpp"

#include <limits>
#include <vector>

#include "PrivateSide/Form/Views/FormEnvironment.hpp"
#include "PrivateSide/Form/Views/LayoutOrientation.hpp"
#include "PrivateSide/Form/Views/Questions/TextChoiceArrangements.hpp"
#include "platform/swiftui/ViewGraph.hpp"

namespace tvm {

using swiftui::CGFloat;
using swiftui::Color;
using swiftui::View;

namespace {

constexpr CGFloat kUnlimited = std::numeric_limits<CGFloat>::infinity();
constexpr CGFloat kLandscapeChoiceSpacing = 16;

}  // namespace

View TextChoiceContentView::view() const {
    return View::component("TextChoiceContentView", [self = *this](swiftui::ViewContext& context) {
        context.observe(self.viewModel);
        const auto colors = nafTheme(context.environment()).colors;
        const bool landscape = LayoutOrientation(context.environment()).isLandscape();
        const auto& model = *self.viewModel;

        std::vector<View> rows;
        rows.push_back(View::text(model.question().questionText)
                           .font(swiftui::Font::title3())
                           .foregroundColor(Color(colors.onSurface))
                           .multilineTextAlignment(swiftui::TextAlignment::leading)
                           .frame(View::FrameOptions{.maxWidth = kUnlimited,
                                                     .alignment = landscape ? swiftui::Alignment::center()
                                                                            : swiftui::Alignment::leading()})
                           .padding(swiftui::Edges::top, self.questionTopSpacing)
                           .accessibilityAddTraits(swiftui::AccessibilityTraits::isHeader));
        rows.push_back(View::spacer().frame(std::nullopt, self.questionToChoicesSpacing));
        rows.push_back(landscape ? TextChoiceLandscapeView{self.viewModel, kLandscapeChoiceSpacing}.view()
                                 : TextChoicePortraitView{self.viewModel}.view());
        return View::vStack(std::move(rows), 0, swiftui::HorizontalAlignment::leading)
            .frame(View::FrameOptions{.maxWidth = kUnlimited});
    });
}

}  // namespace tvm
