/*
 * Checks pressedStateColor, which picks the colour a feedback control shows while pressed. With
 * theming off it scales the red, green and blue of the given colour and makes it opaque, whichever
 * element is pressed, and colours whose components cannot be read yield a colour with no
 * components. With theming on it returns the matching colour of the current embedded feedback
 * theme, whatever colour is passed in. That theme comes from the source installed with
 * setTovenmarkThemeSource, and the default theme is used when the source gives none.
 */
#include <gtest/gtest.h>

#include <memory>

#include "PrivateSide/EmbeddedFeedback/DialogTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/PressedStateColor.hpp"
#include "platform/uikit/UIImage.hpp"

namespace tvm {
namespace {

using uikit::UIColor;

// Worked numbers: rgba(1.0, 0.5, 0.0, 0.3) becomes (0.8, 0.4, 0, 1), so each component is
// multiplied by 0.8 and alpha is forced to 1; white likewise becomes 0.8 grey.
TEST(PressedStateColor, WithoutTheThemeComponentsDarkenAndAlphaBecomesOpaque) {
    const auto element = PressedColorElement::yesNo(true);
    // The last argument false turns the theme off, so only the input colour decides the result.
    EXPECT_EQ(*pressedStateColor(UIColor::rgba(1.0, 0.5, 0.0, 0.3), element, false),
              *UIColor::rgba(0.8, 0.4, 0, 1));
    EXPECT_EQ(*pressedStateColor(UIColor::white(), PressedColorElement::emoji(EmojiColorPart::border), false),
              *UIColor::rgba(0.8, 0.8, 0.8, 1))
        << "the element is not consulted";

    // Colours whose components cannot be read fall through to a colour made by the plain initializer.
    const auto face = std::make_shared<const uikit::UIImage>("default-ok", uikit::CGSize{40, 40});
    // A null colour reference, a colour with no components and a pattern colour made from an image
    // all count as unreadable.
    for (const auto& unreadable :
         {uikit::UIColorRef{}, UIColor::withoutComponents(), UIColor::pattern(face)}) {
        const auto pressed = pressedStateColor(unreadable, element, false);
        // Even for a null input the result is a colour object, never null.
        ASSERT_NE(pressed, nullptr);
        EXPECT_FALSE(pressed->rgbaComponents());
        EXPECT_EQ(pressed->description(), "UIColor(no components)");
    }
}

// With the theme on, the passed colour is ignored, even when it is null; only the element and its
// flag choose which theme colour comes back.
TEST(PressedStateColor, WithTheThemeTheThemeColourWhateverTheColour) {
    const auto theme = currentEmbeddedAppFeedbackTheme();
    const auto red = UIColor::rgba(1, 0, 0, 1);
    EXPECT_EQ(pressedStateColor(red, PressedColorElement::emoji(EmojiColorPart::border), true),
              theme->emojiTheme->borderColor);
    EXPECT_EQ(pressedStateColor(nullptr, PressedColorElement::emoji(EmojiColorPart::background), true),
              theme->emojiTheme->backgroundColor);
    EXPECT_EQ(pressedStateColor(red, PressedColorElement::emoji(EmojiColorPart::tint), true),
              theme->emojiTheme->tintColor);
    // For yes/no, thumb and star alike, true selects the pressed background and false the pressed
    // foreground colour.
    EXPECT_EQ(pressedStateColor(red, PressedColorElement::yesNo(true), true),
              theme->yesNoButtonsTheme->pressedButtonBackground);
    EXPECT_EQ(pressedStateColor(red, PressedColorElement::yesNo(false), true),
              theme->yesNoButtonsTheme->pressedButtonColor);
    EXPECT_EQ(pressedStateColor(red, PressedColorElement::thumb(false), true),
              theme->thumbsButtonsTheme->pressedThumbColor);
    EXPECT_EQ(pressedStateColor(red, PressedColorElement::thumb(true), true),
              theme->thumbsButtonsTheme->pressedThumbBackground);
    EXPECT_EQ(pressedStateColor(red, PressedColorElement::star(true), true),
              theme->starTheme->pressedBackgroundColor);
    EXPECT_EQ(pressedStateColor(red, PressedColorElement::star(false), true),
              theme->starTheme->pressedTintColor);
    // The defaults: pale grey pressed thumbs, a grey pressed yes or no background.
    EXPECT_EQ(*pressedStateColor(red, PressedColorElement::thumb(false), true),
              *UIColor::rgba(238.0 / 255, 238.0 / 255, 239.0 / 255, 1));
    // Dereferenced to compare by value: the default theme's colours, given in 0–255 units divided
    // by 255.
    EXPECT_EQ(*pressedStateColor(red, PressedColorElement::yesNo(true), true),
              *UIColor::rgba(81.0 / 255, 85.0 / 255, 89.0 / 255, 1));
}

// Builds a theme equal to the default except for its emoji theme, whose three colours are all
// mauve, then pairs it with a default prompt theme.
TEST(PressedStateColor, TheThemeComesFromTheInstalledSource) {
    const auto base = EmbeddedAppFeedbackTheme::makeDefault();
    const auto mauve = UIColor::rgba(0.5, 0.2, 0.5, 1);
    const auto emoji = std::make_shared<EmojiButtonTheme>(mauve, mauve, mauve);
    const auto custom = std::make_shared<EmbeddedAppFeedbackTheme>(
        base->dialogBackgroundColor, base->dialogShadowColor, base->closeButtonColor,
        base->initialQuestionColor, base->initialQuestionFont, base->thankYouTextColor,
        base->thankYouTextFont, base->followupQuestionTheme, base->thumbsButtonsTheme,
        base->yesNoButtonsTheme, base->starTheme, emoji, base->submitButtonTheme, base->multipleChoiceTheme);
    const auto host = std::make_shared<TovenmarkTheme>(MobileAppPromptTheme::makeDefault(), custom);
    // The source is consulted when the colour is asked for, so the very next call already sees the
    // custom emoji border.
    setTovenmarkThemeSource([host] { return host; });
    EXPECT_EQ(pressedStateColor(nullptr, PressedColorElement::emoji(EmojiColorPart::border), true), mauve);

    // A source that yields an empty pointer is treated like no theme at all.
    setTovenmarkThemeSource([] { return std::shared_ptr<TovenmarkTheme>(); });
    EXPECT_EQ(*pressedStateColor(nullptr, PressedColorElement::emoji(EmojiColorPart::border), true),
              *base->emojiTheme->borderColor)
        << "no theme from the source: the default one";
    // Removes the installed source so that it does not outlive this test.
    setTovenmarkThemeSource(nullptr);
}

}  // namespace
}  // namespace tvm
