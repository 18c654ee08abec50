#pragma once

#include "platform/uikit/UIColor.hpp"

namespace tvm {

/// The part of an emoji answer a pressed colour is wanted for.
enum class EmojiColorPart { tint, background, border };

/// Which part of which answer button a pressed colour is for; it picks the theme colour when the
/// theme is overridden.
struct PressedColorElement {
    enum class Kind { yesNo, thumb, star, emoji };
    Kind kind = Kind::yesNo;
    bool background = false;                          // yesNo, thumb, star
    EmojiColorPart emojiPart = EmojiColorPart::tint;  // emoji

    static PressedColorElement yesNo(bool background) {
        return {Kind::yesNo, background, EmojiColorPart::tint};
    }
    static PressedColorElement thumb(bool background) {
        return {Kind::thumb, background, EmojiColorPart::tint};
    }
    static PressedColorElement star(bool background) {
        return {Kind::star, background, EmojiColorPart::tint};
    }
    static PressedColorElement emoji(EmojiColorPart part) { return {Kind::emoji, false, part}; }
};

/// Without the theme: `color`'s red, green and blue times 0.8 (at most 1) with alpha 1, or a colour
/// without components (`UIColor()`) when `color` is absent or has no RGB components. With the theme:
/// the legacy theme's colour for `element`, whatever `color` is. Never null.
uikit::UIColorRef pressedStateColor(const uikit::UIColorRef& color, PressedColorElement element,
                                    bool themeOverridden);

}  // namespace tvm
