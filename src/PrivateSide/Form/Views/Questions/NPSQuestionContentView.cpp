/*
 * Builds the NPS question's screen. npsScoreRows splits the score range into rows by orientation,
 * and each score becomes an NPSChoiceButtonView whose NPSChoiceButtonStyle picks colours from the
 * selection and press state. npsQuestionContentBody then stacks the title, the rows and the two
 * end labels. A tap calls select on the view model through a weak pointer, and the body observes
 * that view model. The theme, the orientation and the host's main bundle are read from the
 * environment at each render.
 */
#include "PrivateSide/Form/Views/Questions/NPSQuestionContentView.hpp"

#include <array>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "PrivateSide/Form/Views/FormEnvironment.hpp"
#include "PrivateSide/Form/Views/HostEnvironment.hpp"
#include "PrivateSide/Form/Views/Questions/OpenTextContentView.hpp"
#include "PrivateSide/Form/Views/ViewHelpers.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/LocalizedString.hpp"
#include "platform/swiftui/ViewGraph.hpp"

namespace tvm {

using swiftui::View;

namespace {

// Row length in portrait. For example, scores 0 to 10 give the rows 0–5 and 6–10.
constexpr std::size_t kScoresPerPortraitRow = 6;

}  // namespace

std::vector<std::vector<std::int64_t>> npsScoreRows(std::int64_t minScore, std::int64_t maxScore,
                                                    bool isLandscape) {
    std::vector<std::vector<std::int64_t>> rows;
    std::vector<std::int64_t> row;
    // Landscape never flushes inside the loop, so all scores end up in the single trailing row.
    // When minScore > maxScore the body never runs and no rows are returned.
    for (std::int64_t score = minScore; score <= maxScore; ++score) {
        row.push_back(score);
        if (!isLandscape && row.size() == kScoresPerPortraitRow) rows.push_back(std::exchange(row, {}));
        if (score == maxScore) break;  // no overflow past the largest integer
    }
    // Pushes a partial last row. After a full portrait row has been pushed, row is empty, so no
    // empty row is added.
    if (!row.empty()) rows.push_back(std::move(row));
    return rows;
}

NPSQuestionGaps npsQuestionGaps(bool isLandscape) {
    return isLandscape ? NPSQuestionGaps{16, 8} : NPSQuestionGaps{32, 16};
}

NPSChoiceButtonStyle::Look NPSChoiceButtonStyle::look(bool isPressed) const {
    // When selected, the text uses the selected colour on the selected background with no border.
    // When unselected, the text colour sits on a clear background with the border colour. Pressing
    // drops the opacity to pressedOpacity (0.7) in either case.
    return Look{isSelected ? colors.selectedText : colors.text,
                isSelected ? colors.selectedBackground : swiftui::Color::clear(),
                isSelected ? std::nullopt : std::optional(colors.border), isPressed ? pressedOpacity : 1.0};
}

View NPSChoiceButtonStyle::makeBody(const swiftui::ButtonStyleConfiguration& configuration) const {
    const auto current = look(configuration.isPressed);
    const auto shape =
        std::make_shared<swiftui::RoundedRectangle>(cornerRadius, swiftui::RoundedCornerStyle::continuous);
    View border;
    // An unselected button gets a 1-point stroke of the shared rounded shape, and that overlay
    // ignores hits so taps reach the button. When selected, border stays an empty View.
    if (current.border) border = View::stroke(shape, *current.border, 1).allowsHitTesting(false);
    // contentShape makes the whole rounded rectangle tappable, not just the label. The two
    // animation modifiers, keyed on the pressed and selected states, animate each kind of change
    // separately.
    return configuration.label.foregroundColor(current.foreground)
        .frame(View::FrameOptions{.minWidth = buttonSize, .maxWidth = maxWidth, .minHeight = buttonSize})
        .contentShape(shape)
        .background(current.background)
        .clipShape(shape)
        .overlay(border)
        .opacity(current.opacity)
        .animation("easeOut", animationDuration, configuration.isPressed ? "pressed" : "released")
        .animation("easeOut", animationDuration, isSelected ? "selected" : "unselected");
}

namespace {

View npsChoiceButtonBody(const NPSChoiceButtonView& self, swiftui::ViewContext& context) {
    const auto colors = nafTheme(context.environment()).colors;
    const std::array<std::int64_t, 1> score{self.choice};
    // The score is formatted through the host bundle's localized "%lld" string, so the digits
    // follow the host's localization rather than a plain conversion.
    const auto label = foundation::localizedFormat(*hostMainBundle(context.environment()), "%lld", score);
    auto style = std::make_shared<NPSChoiceButtonStyle>(
        NPSChoiceButtonStyle::Colors{swiftui::Color(colors.onSurface), swiftui::Color(colors.outline),
                                     swiftui::Color(colors.onAccent), swiftui::Color(colors.accent)},
        self.isSelected, self.buttonSize, self.cornerRadius,
        self.layoutOrientation.isLandscape() ? std::optional(kUnlimited) : std::nullopt);
    // Captures the question weakly, so a button that outlives its view model does nothing on tap
    // instead of keeping the model alive.
    const auto select = [question = self.question, score = self.choice] {
        if (const auto model = question.lock()) model->select(score);
    };
    auto button =
        View::button(
            select, View::text(label).font(swiftui::Font::system(self.fontSize.value(context.environment()))))
            .buttonStyle(std::move(style))
            .accessibilityLabel(label);
    // Only the selected button carries the isSelected trait, which exposes the current score to
    // assistive technologies.
    if (self.isSelected) button = button.accessibilityAddTraits(swiftui::AccessibilityTraits::isSelected);
    return button.accessibilityIdentifier(fmt::format("t_tvm_naf_nps_{}", self.choice));
}

}  // namespace

View NPSChoiceButtonView::view() const {
    return View::component("NPSChoiceButtonView", *this, &npsChoiceButtonBody);
}

namespace {

View npsQuestionContentBody(const NPSQuestionContentView& self, swiftui::ViewContext& context) {
    // Without a view model the body is an empty view.
    if (!self.viewModel) return View();
    // Ties this body to the view model, whose selectedChoice is published.
    context.observe(self.viewModel);
    const auto& environment = context.environment();
    const auto colors = nafTheme(environment).colors;
    const LayoutOrientation orientation(environment);
    const bool landscape = orientation.isLandscape();
    const auto& question = self.viewModel->question;
    const auto selected = self.viewModel->selectedChoice.get();
    const auto gaps = npsQuestionGaps(landscape);

    const auto title =
        View::text(question.texts.questionText)
            .font(questionTitleFont())
            .foregroundColor(swiftui::Color(colors.onSurface))
            .multilineTextAlignment(swiftui::TextAlignment::leading)
            .frame(View::FrameOptions{.maxWidth = kUnlimited, .alignment = swiftui::Alignment::leading()})
            .padding(swiftui::Edges::top, self.questionTopSpacing)
            .accessibilityAddTraits(swiftui::AccessibilityTraits::isHeader);

    std::vector<View> rows;
    std::weak_ptr<NPSQuestionViewModel> weakModel = self.viewModel;
    // Each button is identified by its score, and each row by its comma-joined scores, such as
    // "0,1,2,3,4,5". Because of this, a switch between portrait and landscape changes the row
    // identities.
    for (const auto& scores : npsScoreRows(question.minScore, question.maxScore, landscape)) {
        std::vector<View> buttons;
        for (const auto score : scores) {
            // selected is empty when no score has been chosen, so no button compares equal and
            // none is highlighted.
            buttons.push_back(NPSChoiceButtonView{.choice = score,
                                                  .isSelected = selected == score,
                                                  .question = weakModel,
                                                  .layoutOrientation = orientation}
                                  .view()
                                  .id(std::to_string(score)));
        }
        rows.push_back(View::hStack(std::move(buttons), self.buttonSpacing)
                           .frame(View::FrameOptions{.maxWidth = kUnlimited})
                           .id(fmt::format("{}", fmt::join(scores, ","))));
    }
    // contain keeps each button a separate accessibility element inside the group.
    const auto block = View::vStack(std::move(rows), self.buttonSpacing)
                           .frame(View::FrameOptions{.maxWidth = kUnlimited})
                           .accessibilityElement(swiftui::AccessibilityChildBehavior::contain);

    const auto labelFont = swiftui::Font::system(self.labelFontSize.value(environment));
    const auto label = [&](const std::string& text, swiftui::TextAlignment alignment,
                           swiftui::Alignment frame) {
        return View::text(text)
            .font(labelFont)
            .foregroundColor(swiftui::Color(colors.onSurfaceVariant))
            .multilineTextAlignment(alignment)
            .frame(View::FrameOptions{.maxWidth = kUnlimited, .alignment = frame});
    };
    // combine merges the two end labels into a single accessibility element.
    const auto labels =
        View::hStack(
            {label(question.texts.leftLabel, swiftui::TextAlignment::leading, swiftui::Alignment::leading()),
             label(question.texts.rightLabel, swiftui::TextAlignment::trailing,
                   swiftui::Alignment::trailing())},
            self.buttonSpacing, swiftui::VerticalAlignment::top)
            .frame(View::FrameOptions{.maxWidth = kUnlimited})
            .accessibilityElement(swiftui::AccessibilityChildBehavior::combine);

    // The stack's own spacing is 0, so only the spacers separate the parts. Portrait puts 32
    // points between the title and the buttons and 16 between the buttons and the labels;
    // landscape puts 16 and 8.
    return View::vStack({title, View::spacer().frame(std::nullopt, gaps.questionToButtons), block,
                         View::spacer().frame(std::nullopt, gaps.buttonsToLabels), labels},
                        CGFloat{0}, swiftui::HorizontalAlignment::leading)
        .frame(View::FrameOptions{.maxWidth = kUnlimited});
}

}  // namespace

View NPSQuestionContentView::view() const {
    return View::component("NPSQuestionContentView", *this, &npsQuestionContentBody);
}

}  // namespace tvm
