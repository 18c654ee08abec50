/*
 * Implements the icon-choice question. Plain helpers decide which icons are highlighted, which
 * drawing and colours each uses, how large each icon is, and how the row spaces them; three views
 * put these together. IconChoiceContentView observes its view model and passes the selected id
 * down to IconChoiceRowView. The row works out the highlights once and builds one
 * IconChoiceItemView per choice. Each item works out its size from the asset image and the scaled
 * text metric at render time, and a tap reaches the view model only through a weak pointer.
 */
#include "PrivateSide/Form/Views/Questions/IconChoiceContentView.hpp"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <variant>

#include "PrivateSide/Form/Icons/ImageAsset.hpp"
#include "PrivateSide/Form/Views/FormEnvironment.hpp"
#include "PrivateSide/Form/Views/HostEnvironment.hpp"
#include "PrivateSide/Form/Views/Questions/OpenTextContentView.hpp"
#include "PrivateSide/Form/Views/ViewHelpers.hpp"
#include "platform/swiftui/PlainButtonStyle.hpp"
#include "platform/swiftui/ViewGraph.hpp"

namespace tvm {

using swiftui::View;

namespace {

// Sizes in points: 48 is the base when no image width is known, 84 caps a grown icon, and 44 is
// the smallest side of a button's tappable area.
constexpr CGFloat kDefaultIconSize = 48;
// The text scale above which icons stop growing: at scale 2 a 48-point icon grows to 72, not 96.
constexpr CGFloat kLargestScale = 1.5;
constexpr CGFloat kLargestIconSize = 84;
constexpr CGFloat kMinimumTapSize = 44;
constexpr CGFloat kTwoToneCornerRadius = 12;
// The cap on the whole row's width in landscape, so the icons do not spread across the wide
// screen.
constexpr CGFloat kLandscapeRowWidth = 400;

// Every alternative of the rendering variant carries an asset, so the visitor reads it whichever
// drawing style is held.
ImageAsset assetOf(const NAFIconRendering& rendering) {
    return std::visit([](const auto& drawing) { return drawing.asset; }, rendering.value);
}

}  // namespace

std::vector<IconChoiceHighlight> iconChoiceHighlights(const IconChoiceQuestion& question,
                                                      const std::optional<std::string>& selectedId) {
    // Stays empty when there is no selected id or the id matches no choice; then nothing is
    // selected or filled.
    std::optional<std::size_t> selectedIndex;
    if (selectedId) {
        // Only the first match counts, so when ids repeat, a later duplicate is never marked
        // selected.
        const auto found =
            std::find_if(question.choices.begin(), question.choices.end(),
                         [&](const IconChoiceOption& choice) { return choice.id == *selectedId; });
        if (found != question.choices.end())
            selectedIndex = static_cast<std::size_t>(found - question.choices.begin());
    }
    const bool cumulative = question.elementOptions.selectedHighlight == SelectedHighlight::cumulative;
    std::vector<IconChoiceHighlight> highlights;
    for (std::size_t index = 0; index < question.choices.size(); ++index) {
        // Comparing an empty optional index with a size_t gives false, so no choice is selected.
        const bool isSelected = selectedIndex == index;
        // Cumulative: with index 2 selected, indices 0, 1 and 2 are filled. Individual: only index
        // 2 is filled.
        const bool filled = cumulative ? (selectedIndex && index <= *selectedIndex) : isSelected;
        highlights.push_back({filled, isSelected});
    }
    return highlights;
}

NAFIconRendering iconChoiceRendering(const IconChoiceOption& option, bool filled) {
    // Filled icons draw from the selected sources, others from the unselected ones; only the first
    // source of the list is used.
    const auto& sources = filled ? option.icon.selected : option.icon.unselected;
    if (sources.empty()) return kDefaultIconRendering;
    // A source key with no entry in the icon table falls back to the default rendering instead of
    // failing.
    return iconRendering(sources.front().sourceKey).value_or(kDefaultIconRendering);
}

uikit::UIColorRef iconColor(NAFIconColorRole role, const NAFColors& colors) {
    switch (role) {
        case NAFIconColorRole::accent:
            return colors.accent;
        case NAFIconColorRole::onSurfaceVariant:
            return colors.onSurfaceVariant;
        case NAFIconColorRole::accentContainer:
            return colors.accentContainer;
        case NAFIconColorRole::onAccentContainer:
            return colors.onAccentContainer;
    }
    // Reached only for a role value outside the enumerators; it gives the variant colour.
    return colors.onSurfaceVariant;
}

CGFloat iconBaseSize(ImageAsset asset, const std::shared_ptr<const foundation::Bundle>& mainBundle) {
    const auto image = loadImage(asset, mainBundle);
    return image ? image->size().width : kDefaultIconSize;
}

CGFloat iconChoiceIconSize(std::optional<CGFloat> assetWidth, CGFloat fontScale) {
    const CGFloat base = assetWidth.value_or(kDefaultIconSize);
    // A scale at or below 1 leaves the base unchanged, so small text never shrinks an icon. A base
    // of 60 at scale 1.3 gives 78; at scale 2 it gives 90, which the cap lowers to 84.
    const CGFloat size = fontScale <= 1.0 ? base : base * std::min(fontScale, kLargestScale);
    return std::min(size, kLargestIconSize);
}

IconChoiceRowLayout iconChoiceRowLayout(std::size_t choiceCount) {
    // Sharing the width works together with the unlimited maximum width each item gets in the row
    // view.
    return choiceCount <= 3 ? IconChoiceRowLayout{40, false} : IconChoiceRowLayout{0, true};
}

namespace {

View iconChoiceItemBody(const IconChoiceItemView& self, swiftui::ViewContext& context) {
    // Theme, asset width and text scale are all read at render time, so a change to any of them
    // redraws the icon.
    const auto colors = nafTheme(context.environment()).colors;
    const auto rendering = iconChoiceRendering(self.option, self.filled);
    const auto asset = assetOf(rendering);
    // The scaled metric resolves against the environment's text size and gives the factor for the
    // size rule.
    const CGFloat size = iconChoiceIconSize(iconBaseSize(asset, hostMainBundle(context.environment())),
                                            self.fontScale.value(context.environment()));
    const auto tint = [&](NAFIconColorRole role) { return swiftui::Color(iconColor(role, colors)); };
    // The image is named by the asset's raw value and laid out as a square of the computed side.
    const auto image = View::image(std::string(toRaw(asset)), {size, size});
    const auto icon = std::visit(
        [&](const auto& drawing) -> View {
            using Drawing = std::decay_t<decltype(drawing)>;
            // Original keeps the image's own colours and Monochrome tints it with one role. The
            // remaining case draws a two-tone icon: a rounded square filled with the background
            // role, with the tinted glyph on top.
            if constexpr (std::is_same_v<Drawing, NAFIconRendering::Original>) {
                return image.frame(size, size);
            } else if constexpr (std::is_same_v<Drawing, NAFIconRendering::Monochrome>) {
                return image.foregroundColor(tint(drawing.color)).frame(size, size);
            } else {
                const auto square = std::make_shared<swiftui::RoundedRectangle>(
                    kTwoToneCornerRadius, swiftui::RoundedCornerStyle::continuous);
                return View::zStack({View::shape(square, tint(drawing.backgroundColor)),
                                     image.foregroundColor(tint(drawing.foregroundColor)).frame(size, size)})
                    .frame(size, size);
            }
        },
        rendering.value);
    // The minimum frame enlarges a small icon's tap area to 44 × 44 without scaling the drawing.
    // The rectangle content shape makes the whole frame tappable, including its transparent parts.
    const auto label =
        icon.frame(View::FrameOptions{.minWidth = kMinimumTapSize, .minHeight = kMinimumTapSize})
            .contentShape(std::make_shared<swiftui::Rectangle>());
    // Captures the weak pointer and a copy of the option, so a tap after the question is gone does
    // nothing.
    const auto select = [question = self.question, option = self.option] {
        if (const auto model = question.lock()) model->select(option);
    };
    auto button = View::button(select, label)
                      .buttonStyle(swiftui::PlainButtonStyle::shared())
                      .accessibilityLabel(self.option.accessibilityLabel);
    // Only the chosen icon carries the selected trait; icons filled before it in cumulative mode
    // do not.
    if (self.isSelected) button = button.accessibilityAddTraits(swiftui::AccessibilityTraits::isSelected);
    // An empty identifier leaves the button without one.
    if (!self.accessibilityIdentifier.empty())
        button = button.accessibilityIdentifier(self.accessibilityIdentifier);
    return button;
}

}  // namespace

View IconChoiceItemView::view() const {
    return View::component("IconChoiceItemView", *this, &iconChoiceItemBody);
}

View IconChoiceRowView::view() const {
    // Highlights are indexed in step with the choices, one entry each, and are computed once per
    // row render.
    const auto highlights = iconChoiceHighlights(question, selectedId);
    const auto layout = iconChoiceRowLayout(question.choices.size());
    std::vector<std::string> choiceIds;
    for (const auto& choice : question.choices) choiceIds.push_back(choice.id);
    // The stack needs distinct identities even when choice ids repeat, so the raw ids are not used
    // directly.
    const auto identities = distinctIdentities(choiceIds);  // choice ids may repeat
    std::vector<View> items;
    for (std::size_t index = 0; index < question.choices.size(); ++index) {
        const auto& option = question.choices[index];
        auto item =
            IconChoiceItemView{.option = option,
                               .filled = highlights[index].filled,
                               .isSelected = highlights[index].isSelected,
                               .question = viewModel,
                               .accessibilityIdentifier = "t_tvm_naf_iconChoice_" + std::to_string(index)}
                .view();
        // With four or more choices each item gets an unlimited width, so the stack divides the
        // space equally.
        if (layout.sharesWidth) item = item.frame(View::FrameOptions{.maxWidth = kUnlimited});
        items.push_back(item.id(identities[index]));
    }
    // The row is capped at 400 points in landscape and otherwise spans the available width. The
    // accessibility element keeps each button as its own element within the row.
    return View::hStack(std::move(items), layout.spacing)
        .frame(
            View::FrameOptions{.maxWidth = layoutOrientation.isLandscape() ? kLandscapeRowWidth : kUnlimited})
        .accessibilityElement(swiftui::AccessibilityChildBehavior::contain);
}

namespace {

View iconChoiceContentBody(const IconChoiceContentView& self, swiftui::ViewContext& context) {
    // Without a view model the question renders as an empty view.
    if (!self.viewModel) return View();
    // Observing the view model makes a new selection render the body again, which reads selectedId
    // afresh below.
    context.observe(self.viewModel);
    const auto colors = nafTheme(context.environment()).colors;
    // Read at every render, so rotation switches both the title alignment and the row's width cap.
    const LayoutOrientation orientation(context.environment());
    const auto& question = self.viewModel->question;
    // In landscape the title is centred over the narrowed row; in portrait it sits at the leading
    // edge.
    const auto title =
        View::text(question.questionText)
            .font(questionTitleFont())
            .foregroundColor(swiftui::Color(colors.onSurface))
            .multilineTextAlignment(swiftui::TextAlignment::leading)
            .frame(View::FrameOptions{.maxWidth = kUnlimited,
                                      .alignment = orientation.isLandscape() ? swiftui::Alignment::center()
                                                                             : swiftui::Alignment::leading()})
            .padding(swiftui::Edges::top, self.questionTopSpacing)
            .accessibilityAddTraits(swiftui::AccessibilityTraits::isHeader);
    // The row gets the question by value and the view model only as a weak pointer, so its buttons
    // never keep the model alive.
    const auto row = IconChoiceRowView{.question = question,
                                       .selectedId = self.viewModel->selectedId.get(),
                                       .viewModel = self.viewModel,
                                       .layoutOrientation = orientation}
                         .view()
                         .frame(View::FrameOptions{.maxWidth = kUnlimited});
    // A stack with zero spacing, whose fixed-height spacer alone sets the gap between title and
    // icons.
    return View::vStack({title, View::spacer().frame(std::nullopt, self.questionToIconsSpacing), row},
                        CGFloat{0}, swiftui::HorizontalAlignment::leading)
        .frame(View::FrameOptions{.maxWidth = kUnlimited, .alignment = swiftui::Alignment::leading()});
}

}  // namespace

View IconChoiceContentView::view() const {
    return View::component("IconChoiceContentView", *this, &iconChoiceContentBody);
}

}  // namespace tvm
