#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Form/Icons/NAFIconRendering.hpp"
#include "PrivateSide/Form/Model/NAFColors.hpp"
#include "PrivateSide/Form/Views/LayoutOrientation.hpp"
#include "PrivateSide/Form/Views/Questions/IconChoiceQuestionViewModel.hpp"
#include "platform/swiftui/View.hpp"

namespace tvm {

using swiftui::CGFloat;

/// How one icon of the row is drawn: in its selected state (`filled`), and whether it is the chosen one.
struct IconChoiceHighlight {
    bool filled = false;
    bool isSelected = false;
    friend bool operator==(const IconChoiceHighlight&, const IconChoiceHighlight&) = default;
};

/// One entry per choice. Only the first choice whose id is `selectedId` is selected; it alone is filled
/// with the individual highlight, and so is every choice before it with the cumulative one. Nothing is
/// filled without a selected choice.
std::vector<IconChoiceHighlight> iconChoiceHighlights(const IconChoiceQuestion& question,
                                                      const std::optional<std::string>& selectedId);

/// The rendering of the option's first icon source of the state, or the default rendering for an
/// empty list or a key not in the icon table.
NAFIconRendering iconChoiceRendering(const IconChoiceOption& option, bool filled);

/// The theme colour a role stands for.
uikit::UIColorRef iconColor(NAFIconColorRole role, const NAFColors& colors);

/// The base size of an icon: its image's width in points (from the framework bundle, else the host's
/// `mainBundle`), 48 when the image is missing.
CGFloat iconBaseSize(ImageAsset asset, const std::shared_ptr<const foundation::Bundle>& mainBundle);

/// The side of an icon: the base size (`assetWidth`, else 48), grown with the text scale above 1 (at
/// most 1.5 times), never shrunk below it, at most 84 points.
CGFloat iconChoiceIconSize(std::optional<CGFloat> assetWidth, CGFloat fontScale);

/// 40 points between at most three icons, each keeping its own size; none between four or more, which
/// share the width equally.
struct IconChoiceRowLayout {
    CGFloat spacing = 0;
    bool sharesWidth = false;
    friend bool operator==(const IconChoiceRowLayout&, const IconChoiceRowLayout&) = default;
};
IconChoiceRowLayout iconChoiceRowLayout(std::size_t choiceCount);

/// One icon: a plain button drawing the option's icon, with a tappable area of at least 44 × 44; a tap
/// chooses the option in the question, while the question lives. Reads the theme and the text scale
/// from the environment. The row hands down the identifier, which the button carries. Compared by its
/// properties (the question by identity), so a row that renders again leaves its unchanged icons as they
/// are.
struct IconChoiceItemView {
    IconChoiceOption option{};
    bool filled = false;
    bool isSelected = false;
    std::weak_ptr<IconChoiceQuestionViewModel> question{};
    swiftui::ScaledMetric fontScale{1.0};  // with the title-2 text style
    std::string accessibilityIdentifier{};

    swiftui::View view() const;

    friend bool operator==(const IconChoiceItemView& a, const IconChoiceItemView& b) {
        const bool sameQuestion =
            !a.question.owner_before(b.question) && !b.question.owner_before(a.question);
        return sameQuestion && a.option == b.option && a.filled == b.filled && a.isSelected == b.isSelected &&
               a.fontScale == b.fontScale && a.accessibilityIdentifier == b.accessibilityIdentifier;
    }
};

/// The row of icons, identified by position ("t_tvm_naf_iconChoice_" + index); a tap on one chooses it
/// in `viewModel`.
struct IconChoiceRowView {
    IconChoiceQuestion question{};
    std::optional<std::string> selectedId{};
    std::weak_ptr<IconChoiceQuestionViewModel> viewModel{};
    LayoutOrientation layoutOrientation{};

    swiftui::View view() const;
};

/// The icon-choice question: its text above the row of icons. Reads the theme and the orientation from
/// the environment at each render.
struct IconChoiceContentView {
    std::shared_ptr<IconChoiceQuestionViewModel> viewModel{};
    CGFloat questionTopSpacing = 8;
    CGFloat questionToIconsSpacing = 24;

    friend bool operator==(const IconChoiceContentView&, const IconChoiceContentView&) = default;
    swiftui::View view() const;
};

}  // namespace tvm
