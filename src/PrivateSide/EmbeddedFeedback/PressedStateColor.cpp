/*
 * Works out the colour an answer button shows while pressed. Without a theme override it darkens
 * the button's own colour. With an override it reads the matching colour from the current legacy
 * theme.
 */
#include "PrivateSide/EmbeddedFeedback/PressedStateColor.hpp"

#include <algorithm>

#include "PrivateSide/EmbeddedFeedback/DialogTheme.hpp"

namespace tvm {

namespace {

// Red, green and blue are each multiplied by this to give the darker pressed look.
constexpr double kPressedFactor = 0.8;

// Reads the current theme on every call. For yes/no, thumb and star, `background` picks the
// pressed background or the pressed foreground colour. Emoji ignores `background` and uses
// `emojiPart` instead.
uikit::UIColorRef themeColor(PressedColorElement element) {
    const auto theme = currentEmbeddedAppFeedbackTheme();
    switch (element.kind) {
        case PressedColorElement::Kind::yesNo:
            return element.background ? theme->yesNoButtonsTheme->pressedButtonBackground
                                      : theme->yesNoButtonsTheme->pressedButtonColor;
        case PressedColorElement::Kind::thumb:
            return element.background ? theme->thumbsButtonsTheme->pressedThumbBackground
                                      : theme->thumbsButtonsTheme->pressedThumbColor;
        case PressedColorElement::Kind::star:
            return element.background ? theme->starTheme->pressedBackgroundColor
                                      : theme->starTheme->pressedTintColor;
        case PressedColorElement::Kind::emoji:
            switch (element.emojiPart) {
                case EmojiColorPart::tint:
                    return theme->emojiTheme->tintColor;
                case EmojiColorPart::background:
                    return theme->emojiTheme->backgroundColor;
                case EmojiColorPart::border:
                    return theme->emojiTheme->borderColor;
            }
    }
    // Reached only by a kind or part value outside the listed cases.
    return uikit::UIColor::withoutComponents();
}

}  // namespace

uikit::UIColorRef pressedStateColor(const uikit::UIColorRef& color, PressedColorElement element,
                                    bool themeOverridden) {
    if (themeOverridden) {
        auto themed = themeColor(element);
        // A null theme colour is replaced here so the result is never null.
        return themed ? themed : uikit::UIColor::withoutComponents();
    }
    const auto components = color ? color->rgbaComponents() : std::nullopt;
    if (!components) return uikit::UIColor::withoutComponents();
    // Example: components (0.5, 1.0, 0.25, alpha 0.6) give (0.4, 0.8, 0.2, alpha 1.0). The cap at
    // 1 only matters for extended-range components above 1.25.
    const auto darker = [](double component) { return std::min(component * kPressedFactor, 1.0); };
    return uikit::UIColor::rgba(darker((*components)[0]), darker((*components)[1]), darker((*components)[2]),
                                1.0);
}

}  // namespace tvm
