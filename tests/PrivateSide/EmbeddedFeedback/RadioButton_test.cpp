/*
 * Checks how RadioButton draws itself once it is displayed: its title and layout, the background
 * image tint, the layer's corners and border, and an icon made of two tinted images, the second
 * placed at (4, 0). Without the theme, the colours come from the colour text, the constructor's
 * colours and fixed greys and blue. With the theme, every colour comes from the multiple-choice
 * radio theme. The look is recomputed only when the button is marked as needing display and is
 * then displayed, so a change to isChecked is followed by setNeedsDisplay and then
 * displayIfNeeded.
 */
#include "PrivateSide/EmbeddedFeedback/RadioButton.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PrivateSide/EmbeddedFeedback/DialogTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/EmbeddedAppFeedbackTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/MultipleChoiceTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/RadioButtonTheme.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/uikit/UIFont.hpp"
#include "platform/uikit/UITextViews.hpp"
#include "support/RecordingLog.hpp"

namespace {

using uikit::UIColor;
using uikit::UIColorRef;

// Takes channels in 0–255 and alpha in 0–1, so rgb(0, 0xAA, 0, 0.12) is green at 170/255 with 12%
// alpha.
UIColorRef rgb(double red, double green, double blue, double alpha = 1) {
    return UIColor::rgba(red / 255, green / 255, blue / 255, alpha);
}

// Passes colorText in all three of its constructor positions, so one argument sets them together;
// the log defaults to a fresh recording log.
std::shared_ptr<tvm::RadioButton> radio(
    const std::string& colorText, bool theming,
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>()) {
    return std::make_shared<tvm::RadioButton>("Too slow", rgb(0, 0, 0), colorText, rgb(0, 0xAA, 0, 0.12),
                                              colorText, colorText, theming, std::move(log));
}

// The colour the images of an icon were tinted with: ring, then dot.
std::pair<UIColorRef, UIColorRef> iconColors(const uikit::UIImage& icon) {
    // With any count other than two it records a failure and returns an empty pair instead of
    // indexing past the end.
    EXPECT_EQ(icon.placements().size(), 2U) << icon.description();
    if (icon.placements().size() != 2) return {};
    EXPECT_EQ(icon.placements()[0].image->name(), "unselectedRadioButton");
    EXPECT_EQ(icon.placements()[1].image->name(), "radioButtonBorder");
    // The second image is drawn 4 points to the right of the first.
    EXPECT_EQ(icon.placements()[1].origin, (uikit::CGPoint{4, 0}));
    return {icon.placements()[0].image->tintColor(), icon.placements()[1].image->tintColor()};
}

TEST(RadioButtonTest, UncheckedAndCheckedLooksWithoutTheTheme) {
    auto button = radio("#00AA00", false);
    EXPECT_EQ(button->title(uikit::UIControlStateNormal), "Too slow");
    EXPECT_EQ(button->accessibilityLabel(), "Too slow");
    EXPECT_EQ(button->contentHorizontalAlignment(), uikit::UIControlContentHorizontalAlignment::left);
    EXPECT_EQ(button->titleEdgeInsets(), (uikit::UIEdgeInsets{0, 10, 0, 0}));
    EXPECT_EQ(button->titleLabel()->font()->description(), uikit::UIFont::boldSystemFont(16)->description());

    // A newly made button is already marked for display, so this first call draws the unchecked
    // look.
    button->displayIfNeeded();  // a new button draws once
    EXPECT_EQ(button->contentEdgeInsets(), (uikit::UIEdgeInsets{8, 5, 8, 5}));
    EXPECT_EQ(*button->backgroundImage(uikit::UIControlStateNormal)->tintColor(), *rgb(255, 255, 255));
    EXPECT_EQ(button->layer()->cornerRadius, 0);
    EXPECT_EQ(button->layer()->borderWidth, 0);
    auto [ring, dot] = iconColors(*button->image(uikit::UIControlStateNormal));
    // Unchecked and without the theme: a grey ring and a clear second image.
    EXPECT_EQ(*ring, *rgb(81, 85, 89));
    EXPECT_EQ(*dot, *UIColor::clear());

    button->isChecked = true;
    button->setNeedsDisplay();
    button->displayIfNeeded();
    // Checked: the background takes the translucent green given to the constructor, and the
    // corners are rounded to 10 with clipping.
    EXPECT_EQ(*button->backgroundImage(uikit::UIControlStateNormal)->tintColor(), *rgb(0, 0xAA, 0, 0.12));
    EXPECT_EQ(button->layer()->cornerRadius, 10);
    EXPECT_TRUE(button->layer()->masksToBounds);
    EXPECT_EQ(button->layer()->borderWidth, 0) << "the unchecked look left it at 0";
    std::tie(ring, dot) = iconColors(*button->image(uikit::UIControlStateNormal));
    // Both icon images take the colour text #00AA00, that is rgb(0, 170, 0).
    EXPECT_EQ(*ring, *rgb(0, 0xAA, 0));
    EXPECT_EQ(*dot, *rgb(0, 0xAA, 0));

    // Without a colour text: a blue dot in a grey ring.
    auto plain = radio("", false);
    plain->isChecked = true;
    plain->displayIfNeeded();
    std::tie(ring, dot) = iconColors(*plain->image(uikit::UIControlStateNormal));
    EXPECT_EQ(*ring, *rgb(81, 85, 89));
    EXPECT_EQ(*dot, *rgb(0, 122, 192));
}

// With theming on, the colour text and the constructor's colours play no part.
TEST(RadioButtonTest, TheThemeGivesEveryColourWhenItApplies) {
    const auto theme = tvm::currentEmbeddedAppFeedbackTheme()->multipleChoiceTheme->radioButtonsTheme;
    auto button = radio("#00AA00", true);
    button->isChecked = true;
    button->displayIfNeeded();
    // The checked background is the theme's plain background, not its selected one.
    EXPECT_EQ(*button->backgroundImage(uikit::UIControlStateNormal)->tintColor(), *theme->backgroundColor);
    // The layer holds its border colour as a CGColor, so it is wrapped back into a UIColor to
    // compare it with the theme's colour.
    EXPECT_EQ(*uikit::UIColor::withCGColor(button->layer()->borderColor), *theme->selectedBorderColor);
    auto [ring, dot] = iconColors(*button->image(uikit::UIControlStateNormal));
    EXPECT_EQ(*ring, *theme->selectedBorderColor);
    EXPECT_EQ(*dot, *theme->selectedFillColor);

    button->isChecked = false;
    button->setNeedsDisplay();
    button->displayIfNeeded();
    std::tie(ring, dot) = iconColors(*button->image(uikit::UIControlStateNormal));
    // Unchecked under the theme, the ring takes the theme's plain border colour instead of the
    // selected one.
    EXPECT_EQ(*ring, *theme->borderColor);
}

// Swaps in a framework bundle without the icon images: the unchecked look logs one failure and
// keeps the image it drew before, while the checked look clears its image and logs nothing.
TEST(RadioButtonTest, WithoutTheIconImagesTheUncheckedLookLogsAndKeepsItsImage) {
    auto log = std::make_shared<tvmtest::RecordingLog>();
    auto button = radio("#00AA00", false, log);
    button->displayIfNeeded();
    const auto drawn = button->image(uikit::UIControlStateNormal);
    ASSERT_TRUE(drawn);

    // A framework bundle that lacks the two images.
    const auto framework = foundation::Bundle::withIdentifier(foundation::Bundle::frameworkIdentifier);
    foundation::Bundle::registerBundle(foundation::Bundle::make(
        {{"CFBundleIdentifier", std::string(foundation::Bundle::frameworkIdentifier)}}));
    button->setNeedsDisplay();
    button->displayIfNeeded();
    EXPECT_EQ(log->count("RadioButton icon generation failed"), 1U);
    // The very same image object is still set, not a new copy.
    EXPECT_EQ(button->image(uikit::UIControlStateNormal), drawn);
    button->isChecked = true;
    button->setNeedsDisplay();
    button->displayIfNeeded();
    EXPECT_EQ(button->image(uikit::UIControlStateNormal), nullptr) << "the checked look has no icon";
    EXPECT_EQ(log->count("RadioButton icon generation failed"), 1U) << "and says nothing";
    // Puts the real framework bundle back.
    foundation::Bundle::registerBundle(framework);
}

}  // namespace
