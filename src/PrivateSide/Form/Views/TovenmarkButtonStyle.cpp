/*
 * Draws the form's text buttons from three inputs: the variant, the colours and the selection. The
 * static look picks the fill, label and border colours for the current state, and opacity folds
 * the enabled and pressed flags into one alpha. makeBody captures those values in a component. The
 * component reads the enabled flag and the scaled font size from its environment and lays the
 * label over the rounded background.
 */
#include "PrivateSide/Form/Views/TovenmarkButtonStyle.hpp"

#include <memory>
#include <vector>

#include "platform/swiftui/ViewGraph.hpp"

namespace tvm {

using swiftui::View;

TovenmarkButtonStyle::Look TovenmarkButtonStyle::look(Variant variant, const Colors& colors,
                                                      bool isSelected) {
    const bool outline = variant == Variant::outline;
    // A selected button uses a selectedTint fill and an onSelectedTint label; only the outline
    // variant also gets an onSelectedTint border.
    if (isSelected) {
        return Look{colors.selectedTint, colors.onSelectedTint,
                    outline ? std::optional(colors.onSelectedTint) : std::nullopt};
    }
    // An unselected outline button is transparent, with tint for both the label and the border.
    if (outline) return Look{swiftui::Color::clear(), colors.tint, colors.tint};
    return Look{colors.tint, colors.onTint, std::nullopt};
}

double TovenmarkButtonStyle::opacity(bool isEnabled, bool isPressed) {
    // A disabled button returns 0.4 even while pressed; an enabled pressed button gets 0.7,
    // otherwise 1.
    if (!isEnabled) return disabledOpacity;
    return isPressed ? pressedOpacity : 1.0;
}

View TovenmarkButtonStyle::makeBody(const swiftui::ButtonStyleConfiguration& configuration) const {
    // The colours are worked out once here and captured by value, because the component closure
    // runs later without the style object.
    const auto colours = look(variant, colors, isSelected);
    const bool outline = variant == Variant::outline;
    const bool selected = isSelected;
    return View::component(
        "TovenmarkButtonView", [configuration, colours, outline, selected](swiftui::ViewContext& context) {
            const bool isEnabled = context.get<swiftui::IsEnabledKey>();
            const auto shape = std::make_shared<swiftui::RoundedRectangle>(
                cornerRadius, swiftui::RoundedCornerStyle::continuous);
            std::vector<View> layers{View::shape(shape, colours.fill)};
            // Only outline buttons with a border colour get the stroke layer on top of the fill.
            if (outline && colours.border)
                layers.push_back(View::strokeBorder(shape, *colours.border, outlineLineWidth));
            // ScaledMetric scales the 18-point base size with the environment's text size.
            const auto size = swiftui::ScaledMetric{fontSize}.value(context.environment());
            // contentShape makes the whole rounded rectangle respond to taps, not just the label.
            // The two animations are keyed separately on the pressed and selected states.
            return configuration.label.font(swiftui::Font::system(size))
                .foregroundColor(colours.label)
                .padding(swiftui::Edges::horizontal, horizontalPadding)
                .frame(View::FrameOptions{.minHeight = minHeight})
                .background(View::zStack(std::move(layers)))
                .contentShape(shape)
                .opacity(opacity(isEnabled, configuration.isPressed))
                .animation("easeOut", animationDuration, configuration.isPressed ? "pressed" : "released")
                .animation("easeOut", animationDuration, selected ? "selected" : "unselected");
        });
}

}  // namespace tvm
