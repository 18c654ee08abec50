/*
 * Lays out one page: its question views stacked at the element spacing and, when the page has a
 * footer, a row of advance buttons below a spacer. The view observes the page view model, so
 * questions stop taking taps once didAdvance is set, and it focuses the first question after the
 * page appears; button taps go straight to the page view model's advance.
 */
#include "PrivateSide/Form/Flow/NAFPageView.hpp"

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "PrivateSide/Form/Views/FormEnvironment.hpp"
#include "PrivateSide/Form/Views/HostEnvironment.hpp"
#include "PrivateSide/Form/Views/TovenmarkButtonStyle.hpp"
#include "PrivateSide/Form/Views/ViewHelpers.hpp"
#include "platform/swiftui/ViewGraph.hpp"

namespace tvm {

namespace {

using swiftui::View;

// An infinite maxWidth lets the frame take the whole width offered.
constexpr swiftui::CGFloat kInfinity = std::numeric_limits<swiftui::CGFloat>::infinity();

View fullWidth(const View& view, swiftui::Alignment alignment) {
    View::FrameOptions options;
    options.maxWidth = kInfinity;
    options.alignment = alignment;
    return view.frame(options);
}

// Colors come from the theme's accent pair and its container pair; identity gives the button a
// view identity of its own.
View advanceButton(const std::shared_ptr<NAFPageViewModel>& model, const NAFAdvanceButton& button,
                   const std::string& identity, const NAFTheme& theme) {
    const TovenmarkButtonStyle::Colors colors{
        swiftui::Color(theme.colors.accent), swiftui::Color(theme.colors.onAccent),
        swiftui::Color(theme.colors.accentContainer), swiftui::Color(theme.colors.onAccentContainer)};
    // Never disabled: a tap after the advance reaches the page, which ignores it.
    return View::button([model] { model->advance(NAFAdvanceTrigger::advanceButton); },
                        fullWidth(View::text(button.label).lineLimit(1), swiftui::Alignment::center()))
        .buttonStyle(
            std::make_shared<TovenmarkButtonStyle>(TovenmarkButtonStyle::Variant::filled, colors, false))
        .accessibilityIdentifier(kNAFAdvanceButtonIdentifier)
        .id(identity);
}

}  // namespace

View NAFPageView::view() const {
    // The closure copies the whole page view, its spacing values and factory included.
    return View::component("NAFPageView", [page = *this](swiftui::ViewContext& context) {
        const auto& model = page.viewModel;
        // A page view without a view model renders nothing.
        if (!model) return View();
        context.observe(model);
        const auto theme = nafTheme(context.environment());
        // The focus state the first question is bound to; the appear callback sets it.
        const auto isFirstQuestionFocused = context.focusState();

        // Element ids may repeat within a page; every question still needs a view of its own.
        std::vector<View> entries;
        const auto& questions = model->questions();
        std::vector<std::string> questionIds;
        for (const auto& question : questions) questionIds.push_back(question->id());
        // One identity per question, in question order, so index i of the questions matches index
        // i here.
        const auto questionIdentities = distinctIdentities(questionIds);
        for (std::size_t i = 0; i < questions.size(); ++i) {
            const auto& question = questions[i];
            auto made = page.factory.makeView(question);
            if (!made) continue;  // a question without a view is left out; the others show
            View entry = *made;
            if (i == 0) entry = entry.accessibilityFocused(isFirstQuestionFocused.binding());
            entries.push_back(entry
                                  .accessibilityIdentifier(
                                      questionAccessibilityIdentifier(question->kind(), static_cast<int>(i)))
                                  .id(questionIdentities[i]));
        }
        std::vector<View> sections{
            View::vStack(std::move(entries), page.elementSpacing, swiftui::HorizontalAlignment::leading)
                .allowsHitTesting(!model->didAdvance.get())};

        const auto& footer = model->footerElements();
        if (!footer.empty()) {
            std::vector<std::string> buttonIds;
            // Every footer element must hold an advance button: std::get throws bad_variant_access
            // on any other alternative.
            for (const auto& element : footer)
                buttonIds.push_back(std::get<NAFAdvanceButton>(element.value).id);
            const auto buttonIdentities = distinctIdentities(buttonIds);
            std::vector<View> buttons;
            for (std::size_t i = 0; i < footer.size(); ++i) {
                buttons.push_back(advanceButton(model, std::get<NAFAdvanceButton>(footer[i].value),
                                                buttonIdentities[i], theme));
            }
            // The spacer puts footerTopSpacing between the questions and the buttons.
            sections.push_back(View::vStack({View::spacer().frame(std::nullopt, page.footerTopSpacing),
                                             View::hStack(std::move(buttons), page.footerElementSpacing,
                                                          swiftui::VerticalAlignment::center)},
                                            0, swiftui::HorizontalAlignment::leading));
        }

        // The focus moves once the page is on screen, after the appearance callback has returned.
        return fullWidth(View::vStack(std::move(sections), 0, swiftui::HorizontalAlignment::leading),
                         swiftui::Alignment::leading())
            .onAppear([isFirstQuestionFocused, host = context.environment().get<HostServicesKey>()] {
                postOnHostMain(host, [isFirstQuestionFocused] { isFirstQuestionFocused.set(true); });
            });
    });
}

}  // namespace tvm
