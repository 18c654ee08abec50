#pragma once

#include "platform/swiftui/Style.hpp"

namespace tvm {

/// The one font of every question text and descriptive text of a form: the title-3 text style,
/// regular weight, growing with the user's text size.
inline const swiftui::Font& questionTitleFont() {
    static const swiftui::Font font = swiftui::Font::title3().withWeight(swiftui::Font::Weight::regular);
    return font;
}

}  // namespace tvm
