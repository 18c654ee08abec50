#pragma once

#include <memory>
#include <string>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UIImage.hpp"

namespace tvm {

/// One choice of a multiple-choice question: a full-width button with a left-aligned title and a round
/// icon, in a checked and an unchecked look. Its controller sets `isChecked` and asks for a redraw
/// (`setNeedsDisplay`); every draw rebuilds the background, the layer settings and the icon from the
/// fields and the current legacy radio-button theme. Main thread only.
class RadioButton : public uikit::UIButton {
public:
    static const objc::Class& classObject();

    /// Unchecked, with a zero frame. `radioButtonColor` (the checked dot), `buttonBorderColor` (kept,
    /// read by nothing) and `selectedColor` (the checked ring) are "#RRGGBB" texts; with `applyTheming`
    /// every colour comes from the legacy radio-button theme instead. The title's font is the theme's
    /// in every case.
    RadioButton(std::string label, uikit::UIColorRef textColor, std::string radioButtonColor,
                uikit::UIColorRef buttonBackgroundColor, std::string buttonBorderColor,
                std::string selectedColor, bool applyTheming, Required<TovenmarkLogProtocol> logger);

    bool isChecked = false;
    const uikit::UIColorRef textColor;
    const std::string radioButtonColor;
    const uikit::UIColorRef buttonBackgroundColor;
    const std::string buttonBorderColor;
    const std::string label;
    const std::string selectedColor;
    const bool applyTheming;

    void drawChecked(bool applyTheming);
    void drawUnchecked(bool applyTheming);
    /// The checked icon: a ring in the ring colour with a dot in the fill colour; none when an image
    /// is missing.
    uikit::UIImageRef makeCheckedIcon(bool applyTheming) const;
    /// The unchecked icon: a ring with a clear dot; none when an image is missing.
    uikit::UIImageRef makeUncheckedIcon(bool applyTheming) const;
    /// The framework's ring and dot images tinted and drawn side by side; none when either is missing.
    static uikit::UIImageRef makeRadioIcon(const uikit::UIColorRef& fill, const uikit::UIColorRef& border);

protected:
    void draw(uikit::CGRect rect) override;

private:
    Required<TovenmarkLogProtocol> logger_;
};

}  // namespace tvm
