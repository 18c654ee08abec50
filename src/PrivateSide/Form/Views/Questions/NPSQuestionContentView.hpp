#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Form/Views/LayoutOrientation.hpp"
#include "PrivateSide/Form/Views/Questions/NPSQuestionViewModel.hpp"
#include "platform/swiftui/View.hpp"

namespace tvm {

using swiftui::CGFloat;

/// The scores from `minScore` to `maxScore` in rows: six a row in portrait, all in one row in
/// landscape (the last row may hold fewer). No rows when `minScore` > `maxScore`.
std::vector<std::vector<std::int64_t>> npsScoreRows(std::int64_t minScore, std::int64_t maxScore,
                                                    bool isLandscape);

/// The gaps between the question and the buttons, and between the buttons and the labels.
struct NPSQuestionGaps {
    CGFloat questionToButtons = 0;
    CGFloat buttonsToLabels = 0;
    friend bool operator==(const NPSQuestionGaps&, const NPSQuestionGaps&) = default;
};
/// 32 and 16 in portrait, 16 and 8 in landscape.
NPSQuestionGaps npsQuestionGaps(bool isLandscape);

/// How a score button looks: filled with the accent when selected, outlined when not, dimmed while
/// pressed; changes animate with an ease-out curve.
class NPSChoiceButtonStyle final : public swiftui::ButtonStyle {
public:
    struct Colors {
        swiftui::Color text{};
        swiftui::Color border{};
        swiftui::Color selectedText{};
        swiftui::Color selectedBackground{};
    };
    /// The colours and opacity of one state.
    struct Look {
        swiftui::Color foreground;
        swiftui::Color background;
        std::optional<swiftui::Color> border;  // none when selected
        double opacity = 1;
        friend bool operator==(const Look&, const Look&) = default;
    };

    NPSChoiceButtonStyle(Colors colors, bool isSelected, CGFloat buttonSize, CGFloat cornerRadius,
                         std::optional<CGFloat> maxWidth)
        : colors(std::move(colors)),
          isSelected(isSelected),
          buttonSize(buttonSize),
          cornerRadius(cornerRadius),
          maxWidth(maxWidth) {}

    Look look(bool isPressed) const;

    std::string name() const override { return "NPSChoiceButtonStyle"; }
    swiftui::View makeBody(const swiftui::ButtonStyleConfiguration& configuration) const override;

    Colors colors;
    bool isSelected;
    CGFloat buttonSize;
    CGFloat cornerRadius;
    std::optional<CGFloat> maxWidth;  // none: the minimum width when the label fits
    CGFloat pressedOpacity = 0.7;
    double animationDuration = 0.15;
};

/// One score button, identified by its score ("t_tvm_naf_nps_" + score); a tap selects its score in the
/// question, while the question lives. Reads the theme from the environment. Compared by its properties
/// (the question by identity), so a question that renders again leaves its unchanged buttons as they are.
struct NPSChoiceButtonView {
    std::int64_t choice = 0;
    bool isSelected = false;
    std::weak_ptr<NPSQuestionViewModel> question{};
    LayoutOrientation layoutOrientation{};
    CGFloat buttonSize = 44;
    CGFloat cornerRadius = 6;
    swiftui::ScaledMetric fontSize{18};  // with the body text style

    swiftui::View view() const;

    friend bool operator==(const NPSChoiceButtonView& a, const NPSChoiceButtonView& b) {
        const bool sameQuestion =
            !a.question.owner_before(b.question) && !b.question.owner_before(a.question);
        return sameQuestion && a.choice == b.choice && a.isSelected == b.isSelected &&
               a.layoutOrientation == b.layoutOrientation && a.buttonSize == b.buttonSize &&
               a.cornerRadius == b.cornerRadius && a.fontSize == b.fontSize;
    }
};

/// The NPS question: its text, the score buttons in rows by orientation, and the two end labels. Reads
/// the theme and the orientation from the environment at each render.
struct NPSQuestionContentView {
    std::shared_ptr<NPSQuestionViewModel> viewModel{};
    CGFloat questionTopSpacing = 8;
    CGFloat buttonSpacing = 8;                // between buttons, between rows and between the labels
    swiftui::ScaledMetric labelFontSize{14};  // with the subheadline text style

    friend bool operator==(const NPSQuestionContentView&, const NPSQuestionContentView&) = default;
    swiftui::View view() const;
};

}  // namespace tvm
