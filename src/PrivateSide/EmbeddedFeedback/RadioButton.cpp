/*
 * Draws one radio-button answer as a UIButton subclass registered with the object runtime. The
 * constructor sets the title, alignment and theme font once. Each draw picks the checked or
 * unchecked look from `isChecked`. That look resets the background image, layer corner and border
 * settings, and the icon. Icons come from two framework images tinted and composed together.
 * Colours come either from the button's own fields, with hex texts falling back to the palette, or
 * from the current legacy radio-button theme, as `applyTheming` chooses.
 */
#include "PrivateSide/EmbeddedFeedback/RadioButton.hpp"

#include <utility>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/EmbeddedFeedback/DialogDrawingHelpers.hpp"
#include "PrivateSide/EmbeddedFeedback/DialogTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/LegacyThemeRuntime.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/uikit/CALayer.hpp"
#include "platform/uikit/UITextViews.hpp"

namespace tvm {

namespace {

using uikit::UIColor;
using uikit::UIColorRef;

using legacytheme::blue;
using legacytheme::grey;

// A hex text that uiColorFromHex cannot turn into a colour yields `fallback`. For example, an
// empty `radioButtonColor` gives blue.
UIColorRef colorOr(const std::string& hex, UIColorRef fallback) {
    if (auto color = uiColorFromHex(hex)) return color;
    return fallback;
}

// A null colour becomes a null CGColor, so the layer gets no colour instead of a dereference.
uikit::CGColorRef cg(const UIColorRef& color) {
    return color ? color->cgColor() : nullptr;
}

// An image of the framework's bundle redrawn as a template in `tint`; none when it is missing.
uikit::UIImageRef tintedFrameworkImage(std::string_view name, const UIColorRef& tint) {
    // Looks the image up in the framework's own bundle, not the app's main bundle.
    const auto image = uikit::UIImage::named(
        name, foundation::Bundle::withIdentifier(foundation::Bundle::frameworkIdentifier));
    if (!image) return nullptr;
    // Template rendering lets `tint` replace the image's own colours.
    return image->withTintColor(tint, uikit::UIImage::RenderingMode::alwaysTemplate);
}

}  // namespace

const objc::Class& RadioButton::classObject() {
    // The function-local static registers or looks up the class once, even with concurrent first
    // calls.
    static const objc::Class& cls = objc::classNamed("RadioButton", uikit::UIButton::classObject());
    return cls;
}

RadioButton::RadioButton(std::string label, uikit::UIColorRef textColor, std::string radioButtonColor,
                         uikit::UIColorRef buttonBackgroundColor, std::string buttonBorderColor,
                         std::string selectedColor, bool applyTheming, Required<TovenmarkLogProtocol> logger)
    : uikit::UIButton(classObject()),
      textColor(std::move(textColor)),
      radioButtonColor(std::move(radioButtonColor)),
      buttonBackgroundColor(std::move(buttonBackgroundColor)),
      buttonBorderColor(std::move(buttonBorderColor)),
      label(std::move(label)),
      selectedColor(std::move(selectedColor)),
      applyTheming(applyTheming),
      logger_(std::move(logger)) {
    // Left alignment keeps the icon and title at the leading edge of the full-width button.
    setContentHorizontalAlignment(uikit::UIControlContentHorizontalAlignment::left);
    setTitle(this->label, uikit::UIControlStateNormal);
    setTitleColor(this->textColor, uikit::UIControlStateNormal);
    setAccessibilityLabel(this->label);
    // The 10-point left inset keeps the title clear of the icon.
    setTitleEdgeInsets(uikit::UIEdgeInsets{0, 10, 0, 0});
    titleLabel()->setLineBreakMode(uikit::NSLineBreakMode::byWordWrapping);
    // The theme's font whatever `applyTheming` says.
    titleLabel()->setFont(currentEmbeddedAppFeedbackTheme()->multipleChoiceTheme->radioButtonsTheme->font);
    // A new view is drawn once before it shows.
    setNeedsDisplay();
}

void RadioButton::draw(uikit::CGRect /*rect*/) {
    // Content insets are set on every draw, so they hold whichever look is drawn.
    setContentEdgeInsets(uikit::UIEdgeInsets{8, 5, 8, 5});
    if (isChecked) {
        drawChecked(applyTheming);
    } else {
        drawUnchecked(applyTheming);
    }
}

void RadioButton::drawChecked(bool theming) {
    const auto theme = currentEmbeddedAppFeedbackTheme()->multipleChoiceTheme->radioButtonsTheme;
    const UIColorRef background = theming ? theme->backgroundColor : buttonBackgroundColor;
    // A 1×1 image filled with the colour is stretched by UIButton to fill the whole button.
    setBackgroundImage(uikit::UIImage::filled(background, {1, 1}), uikit::UIControlStateNormal);
    // The 10-point rounding applies to the checked look only; the unchecked look sets it back to
    // 0.
    layer()->cornerRadius = 10;
    // The border width stays as the unchecked look left it.
    layer()->borderColor = cg(theming ? theme->selectedBorderColor : blue());
    // Clipping to bounds makes the stretched background follow the rounded corners.
    layer()->masksToBounds = true;
    setImage(makeCheckedIcon(theming), uikit::UIControlStateNormal);
}

void RadioButton::drawUnchecked(bool theming) {
    const auto theme = currentEmbeddedAppFeedbackTheme()->multipleChoiceTheme->radioButtonsTheme;
    // Without theming the unchecked background is opaque white, and `buttonBackgroundColor` is not
    // used.
    const UIColorRef background = theming ? theme->backgroundColor : UIColor::rgba(1, 1, 1, 1);
    setBackgroundImage(uikit::UIImage::filled(background, {1, 1}), uikit::UIControlStateNormal);
    layer()->borderWidth = 0;
    layer()->borderColor = cg(theming ? theme->borderColor : blue());
    layer()->cornerRadius = 0;
    if (auto icon = makeUncheckedIcon(theming)) {
        setImage(std::move(icon), uikit::UIControlStateNormal);
    } else {
        // On failure the button keeps whatever image it had before, and the error is logged.
        logger_->logError(LogTag::voc, "RadioButton icon generation failed", {}, true);
    }
}

uikit::UIImageRef RadioButton::makeCheckedIcon(bool theming) const {
    if (theming) {
        const auto theme = currentEmbeddedAppFeedbackTheme()->multipleChoiceTheme->radioButtonsTheme;
        // Themed checked icon: the dot uses the selected fill colour and the ring uses the
        // selected border colour.
        return makeRadioIcon(theme->selectedFillColor, theme->selectedBorderColor);
    }
    // `radioButtonColor` tints the dot (default blue) and `selectedColor` tints the ring (default
    // grey).
    return makeRadioIcon(colorOr(radioButtonColor, blue()), colorOr(selectedColor, grey()));
}

uikit::UIImageRef RadioButton::makeUncheckedIcon(bool theming) const {
    const UIColorRef ring =
        theming ? currentEmbeddedAppFeedbackTheme()->multipleChoiceTheme->radioButtonsTheme->borderColor
                : grey();
    // A clear fill leaves only the ring visible.
    return makeRadioIcon(UIColor::clear(), ring);
}

uikit::UIImageRef RadioButton::makeRadioIcon(const uikit::UIColorRef& fill, const uikit::UIColorRef& border) {
    // The ring and the dot are tinted separately, so each can carry its own colour.
    const auto ring = tintedFrameworkImage("unselectedRadioButton", border);
    if (!ring) return nullptr;
    const auto dot = tintedFrameworkImage("radioButtonBorder", fill);
    if (!dot) return nullptr;
    // The canvas is the ring's size; the ring sits at the origin and the dot is offset 4 points to
    // the right.
    return uikit::UIImage::composed(ring->size(), 1, {{ring, {0, 0}}, {dot, {4, 0}}});
}

}  // namespace tvm
