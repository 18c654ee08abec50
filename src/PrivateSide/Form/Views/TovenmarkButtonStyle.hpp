#pragma once

#include <optional>
#include <string>

#include "platform/swiftui/View.hpp"

namespace tvm {

/// The one look of the form's text buttons (text-choice options, the page's advance button): the label
/// in a rounded rectangle, filled or outlined, with selected, pressed and disabled states. Every size is
/// fixed here; only the variant, the colours and the selection come from the caller, who disables a
/// button through the environment (`disabled`).
class TovenmarkButtonStyle final : public swiftui::ButtonStyle {
public:
    enum class Variant { filled, outline };

    struct Colors {
        swiftui::Color tint;            // fill (filled) or label and border (outline), not selected
        swiftui::Color onTint;          // label of a filled button, not selected
        swiftui::Color selectedTint;    // fill of any selected button
        swiftui::Color onSelectedTint;  // label of any selected button; border of a selected outline one
    };

    /// The colours of one state of the button.
    struct Look {
        swiftui::Color fill;
        swiftui::Color label;
        std::optional<swiftui::Color> border;  // outline buttons only
        friend bool operator==(const Look&, const Look&) = default;
    };

    static constexpr swiftui::CGFloat cornerRadius = 6;
    static constexpr swiftui::CGFloat minHeight = 48;
    static constexpr swiftui::CGFloat horizontalPadding = 12;
    static constexpr swiftui::CGFloat outlineLineWidth = 1.33;
    static constexpr double disabledOpacity = 0.4;
    static constexpr double pressedOpacity = 0.7;
    /// Scaled with the body text style.
    static constexpr swiftui::CGFloat fontSize = 18;
    static constexpr double animationDuration = 0.15;

    TovenmarkButtonStyle(Variant variant, Colors colors, bool isSelected)
        : variant(variant), colors(std::move(colors)), isSelected(isSelected) {}

    /// The selected state wins over the variant.
    static Look look(Variant variant, const Colors& colors, bool isSelected);
    /// Disabled wins over pressed.
    static double opacity(bool isEnabled, bool isPressed);

    std::string name() const override { return "TovenmarkButtonStyle"; }
    /// The private view "TovenmarkButtonView", which reads the enabled flag and the text size from its
    /// environment.
    swiftui::View makeBody(const swiftui::ButtonStyleConfiguration& configuration) const override;

    Variant variant;
    Colors colors;
    bool isSelected;
};

}  // namespace tvm
