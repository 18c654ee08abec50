/*
 * Builds the first screen of the embedded feedback dialog: a rounded panel at the bottom holding a
 * close bar, the first question's text and an icon bar of answer buttons (two thumbs, yes and no,
 * or a row of stars or emoji faces). It also recolours those buttons when they are pressed and
 * released. The setup methods share the dialog, iconBar and button fields. setupDialog must run
 * first because it sizes the dialog and sets maxYesNoButtonWidth. setupInitialQuestion must run
 * before the icon-bar setups because layoutIconBar reads the question's text and fitted height.
 * Each colour comes from the theme returned by currentEmbeddedAppFeedbackTheme when the creative
 * marks the theme as overridden, and otherwise from the question's hex appearance fields with
 * fixed fallbacks.
 */
#include "PrivateSide/EmbeddedFeedback/TovenmarkEmbeddedFeedbackView.hpp"

#include <algorithm>
#include <utility>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/EmbeddedFeedback/DialogDrawingHelpers.hpp"
#include "PrivateSide/EmbeddedFeedback/DialogTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/PressedStateColor.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/LocalizedString.hpp"
#include "platform/uikit/UITextMeasurement.hpp"
#include "platform/uikit/UIViewOutline.hpp"

namespace tvm {

namespace {

using uikit::CGFloat;
using uikit::CGRect;
using uikit::UIColorRef;

// The close bar is a full-width strip kCloseBarHeight tall, and its button is a square of the same
// side at the right end.
constexpr CGFloat kCloseBarHeight = 50;
constexpr CGFloat kIconBarHeight = 68;
// The gap is kept on each side of the dialog's centre, so the yes and no buttons end up 24 apart.
constexpr CGFloat kYesNoGap = 12;
constexpr CGFloat kYesNoButtonHeight = 44;
// A yes/no button is never narrower than this minimum, even when maxYesNoButtonWidth is smaller.
// kYesNoTitlePadding is added to the wider of the two measured titles.
constexpr CGFloat kMinimumYesNoButtonWidth = 100;
constexpr CGFloat kYesNoTitlePadding = 24;

// Priorities stored with each element by append; the dialog gets the lowest and is not itself an
// accessibility element.
constexpr std::int64_t kPriorityClose = 4;
constexpr std::int64_t kPriorityQuestion = 3;
constexpr std::int64_t kPriorityAnswer = 2;
constexpr std::int64_t kPriorityDialog = 0;

// Added to a button's tag to form its background's tag, so button 2's background is tagged 102 and
// iconBar->viewWithTag can find it.
constexpr std::int64_t kBackgroundTagOffset = 100;

// Fixed accessibility labels come from the host's strings; the key itself when it has none.
std::string localized(const foundation::Bundle& bundle, std::string_view key) {
    return foundation::localizedString(bundle, key);
}

// Returns fallback both when the text is absent and when uiColorFromHex gives null for it.
UIColorRef hexOr(const std::optional<std::string>& text, const UIColorRef& fallback) {
    if (!text) return fallback;
    auto color = uiColorFromHex(*text);
    return color ? color : fallback;
}

// A missing image gives the empty image, so a control is still made and tinting keeps working.
uikit::UIImageRef templateImage(std::string_view name, const foundation::Bundle& mainBundle) {
    auto image = frameworkTemplateImage(name, mainBundle);
    return image ? image : std::make_shared<const uikit::UIImage>();
}

// Wraps a CGColor read back from a view or a layer, so the UIColor-based helpers can use it.
uikit::UIColorRef uiColor(const uikit::CGColorRef& color) {
    return uikit::UIColor::withCGColor(color);
}

// Every setup and press method reads only the first question. Returns null when the creative has
// none, and each caller checks for that.
const EmbeddedFeedbackQuestion* firstQuestion(const EmbeddedFeedbackCreativeDefinition& creative) {
    return creative.options.questions.empty() ? nullptr : &creative.options.questions.front();
}

}  // namespace

// Channels are fractions of 1, so the shades below divide byte values by 255.
uikit::UIColorRef EmbeddedFeedbackColors::white() {
    return uikit::UIColor::rgba(1, 1, 1, 1);
}

uikit::UIColorRef EmbeddedFeedbackColors::black() {
    return uikit::UIColor::rgba(0, 0, 0, 1);
}

uikit::UIColorRef EmbeddedFeedbackColors::questionGrey() {
    return uikit::UIColor::rgba(34.0 / 255, 34.0 / 255, 34.0 / 255, 1);
}

uikit::UIColorRef EmbeddedFeedbackColors::grey() {
    return uikit::UIColor::rgba(81.0 / 255, 85.0 / 255, 89.0 / 255, 1);
}

uikit::UIColorRef EmbeddedFeedbackColors::blue() {
    return uikit::UIColor::rgba(0, 122.0 / 255, 192.0 / 255, 1);
}

uikit::UIColorRef EmbeddedFeedbackColors::paleGrey() {
    return uikit::UIColor::rgba(238.0 / 255, 238.0 / 255, 239.0 / 255, 1);
}

// Ratings buttons.

std::shared_ptr<uikit::UIButton> EmbeddedFeedbackRatingsButton::makeButton(
    const std::string& imageName, const EmbeddedFeedbackQuestion& question, bool themeOverridden, CGFloat x,
    const foundation::Bundle& mainBundle) {
    // Builds one 40 by 40 rating button at x. The image is first tinted with the theme's emoji
    // tint, or with the question's border colour (grey fallback); the star branch may tint it
    // again below.
    const auto& appearance = question.appearance;
    const auto theme = themeOverridden ? currentEmbeddedAppFeedbackTheme() : nullptr;
    const auto image = tinted(
        *templateImage(imageName, mainBundle),
        theme ? theme->emojiTheme->tintColor : hexOr(appearance.borderColor, EmbeddedFeedbackColors::grey()));

    auto button = std::make_shared<uikit::UIButton>();
    button->setContentHorizontalAlignment(uikit::UIControlContentHorizontalAlignment::fill);
    button->setContentVerticalAlignment(uikit::UIControlContentVerticalAlignment::fill);
    button->setImageEdgeInsets({});
    button->setAdjustsImageWhenHighlighted(false);
    button->setFrame(CGRect::make(x, 0, 40, 40));
    // Half of the 40-point side, so emoji buttons are drawn as circles.
    if (question.style == kQuestionStyleEmoji) button->layer()->cornerRadius = 20;

    // The themed dialog draws default faces as custom ones, in the theme's colours.
    const auto style = theme && appearance.style == kEmojiStyleDefault
                           ? std::optional<std::string>(kEmojiStyleCustom)
                           : appearance.style;
    // style is optional, so a missing or unknown style matches neither name and takes the last
    // branch. That branch is the one star buttons use.
    if (style == kEmojiStyleDefault) {
        // The face is the background pattern that the row sets.
    } else if (style == kEmojiStyleCustom) {
        button->setImage(image, uikit::UIControlStateNormal);
        applyCustomEmojiColors(appearance, *button, themeOverridden);
    } else {
        button->setImage(image, uikit::UIControlStateNormal);
        // The image is retinted only when starsColor is set, even with a theme, where the theme's
        // star tint wins over it. Without starsColor the image keeps the border-based tint from
        // above.
        if (appearance.starsColor) {
            const auto starColor = theme ? theme->starTheme->tintColor
                                         : hexOr(appearance.starsColor, EmbeddedFeedbackColors::grey());
            button->setTintColor(starColor->cgColor());
            button->setImage(tinted(*image, starColor), uikit::UIControlStateNormal);
        }
    }
    return button;
}

std::shared_ptr<uikit::UIImageView> EmbeddedFeedbackRatingsButton::makeStarBackground(
    bool themeOverridden, CGFloat x, const foundation::Bundle& mainBundle) {
    // The shape behind a star. It is tinted white or with the theme's star background, and the
    // press handlers recolour it later through its tag.
    auto background = std::make_shared<uikit::UIImageView>(templateImage("StarBackground", mainBundle));
    background->setFrame(CGRect::make(x, 0, 40, 40));
    const auto tint = themeOverridden ? currentEmbeddedAppFeedbackTheme()->starTheme->backgroundColor
                                      : EmbeddedFeedbackColors::white();
    background->setTintColor(tint->cgColor());
    return background;
}

void EmbeddedFeedbackRatingsButton::applyCustomEmojiColors(
    const EmbeddedFeedbackQuestionAppearance& appearance, uikit::UIButton& button, bool themeOverridden) {
    // Without a theme, a missing fillColor and a missing borderColor both fall back to this one
    // hex text. If the hex cannot be parsed, the fill falls back to yellow and the border to grey.
    static constexpr const char* kDefaultFace = "#FFEA79";
    UIColorRef fillColor;
    UIColorRef borderColor;
    if (themeOverridden) {
        const auto theme = currentEmbeddedAppFeedbackTheme();
        fillColor = theme->emojiTheme->backgroundColor;
        borderColor = theme->emojiTheme->borderColor;
    } else {
        const auto fill = uiColorFromHex(appearance.fillColor.value_or(kDefaultFace));
        const auto border = uiColorFromHex(appearance.borderColor.value_or(kDefaultFace));
        fillColor = fill ? fill : uikit::UIColor::yellow();
        borderColor = border ? border : EmbeddedFeedbackColors::grey();
    }
    // The fill is written to both the tint and the background. applyPressedCustomEmojiColors reads
    // the tint back as the current fill.
    button.setTintColor(fillColor->cgColor());
    button.setBackgroundColor(fillColor->cgColor());
    button.layer()->borderColor = borderColor->cgColor();
    button.layer()->borderWidth = 2;
}

void EmbeddedFeedbackRatingsButton::applyPressedCustomEmojiColors(uikit::UIButton& button,
                                                                  bool themeOverridden) {
    // Derives the pressed colours from what the button shows now, so it depends on
    // applyCustomEmojiColors having run. A layer with no border colour uses the fill as the base
    // for the border.
    const auto tint = uiColor(button.tintColor());
    const auto currentBorder = button.layer()->borderColor ? uiColor(button.layer()->borderColor) : tint;
    const auto fill =
        pressedStateColor(tint, PressedColorElement::emoji(EmojiColorPart::background), themeOverridden);
    const auto border =
        pressedStateColor(currentBorder, PressedColorElement::emoji(EmojiColorPart::border), themeOverridden);
    button.setTintColor(fill->cgColor());
    button.setBackgroundColor(fill->cgColor());
    button.layer()->borderColor = border->cgColor();
    button.layer()->borderWidth = 2;
}

std::string EmbeddedFeedbackRatingsButton::themedImageName(std::string_view name) {
    // Maps each default face name and its dark variant to the plain name used when a theme
    // recolours the face; for example, default-ok-dark gives OK. Any other name, including an
    // empty one, comes back unchanged.
    static constexpr std::pair<std::string_view, std::string_view> kPlainNames[] = {
        {"default-sad", "Sad"},
        {"default-sad-dark", "Sad"},
        {"default-ok", "OK"},
        {"default-ok-dark", "OK"},
        {"default-happy", "happy"},
        {"default-happy-dark", "happy"},
        {"default-happiest", "Happiest"},
        {"default-happiest-dark", "Happiest"},
        {"default-angry", "angry"},
        {"default-angry-dark", "angry"},
    };
    for (const auto& [from, to] : kPlainNames) {
        if (name == from) return std::string(to);
    }
    return std::string(name);
}

// Yes and no.

std::shared_ptr<uikit::UIButton> EmbeddedFeedbackYesNoButton::makeButton(
    const std::string& text, const EmbeddedFeedbackQuestionAppearance& appearance, bool isYes,
    bool themeOverridden, CGFloat x) const {
    // Starts from the question's hex colours (blue, white and blue fallbacks) and a bold 16 font.
    // A theme replaces all four, taking the yes or the no variant according to isYes.
    auto titleColor = hexOr(appearance.buttonTextColor, EmbeddedFeedbackColors::blue());
    auto background = hexOr(appearance.buttonFillColor, EmbeddedFeedbackColors::white());
    auto border = hexOr(appearance.buttonBorderColor, EmbeddedFeedbackColors::blue());
    auto font = uikit::UIFont::boldSystemFont(16);
    if (themeOverridden) {
        const auto& theme = *currentEmbeddedAppFeedbackTheme()->yesNoButtonsTheme;
        titleColor = isYes ? theme.yesButtonTitleColor : theme.noButtonTitleColor;
        font = isYes ? theme.yesButtonFont : theme.noButtonFont;
        background = isYes ? theme.yesButtonBackgroundColor : theme.noButtonBackgroundColor;
        border = isYes ? theme.yesButtonBorderColor : theme.noButtonBorderColor;
    }

    auto button = std::make_shared<uikit::UIButton>(uikit::UIButton::ButtonType::custom);
    // The width is the one given when the maker was built, so yes and no always share one width.
    button->setFrame(CGRect::make(x, 0, yesNoButtonWidth, kYesNoButtonHeight));
    button->setTitle(text, uikit::UIControlStateNormal);
    button->setTitleColor(titleColor, uikit::UIControlStateNormal);
    button->titleLabel()->setFont(font);
    button->setBackgroundColor(background->cgColor());
    button->layer()->borderColor = border->cgColor();
    button->layer()->cornerRadius = 4;
    return button;
}

// The view.

TovenmarkEmbeddedFeedbackView::TovenmarkEmbeddedFeedbackView(
    Required<TovenmarkLogProtocol> logger, Required<const foundation::Bundle> mainBundle,
    std::optional<std::vector<uikit::UIImageRef>> emojiImages,
    std::optional<std::vector<uikit::UIImageRef>> emojiPressedImages)
    : localizedRatingButtonStrings{localized(*mainBundle, "OneLowestRating"),
                                   localized(*mainBundle, "TwoLowRating"),
                                   localized(*mainBundle, "ThreeNeutralRating"),
                                   localized(*mainBundle, "FourHighRating"),
                                   localized(*mainBundle, "FiveHighestRating")},
      localizedDialogString(localized(*mainBundle, "Dialog")),
      localizedCloseString(localized(*mainBundle, "Close")),
      localizedThumbsUpButtonString(localized(*mainBundle, "ThumbsUpButton")),
      localizedThumbsDownButtonString(localized(*mainBundle, "ThumbsDownButton")),
      // A handful of small images from the bundle's manifest: loaded for each dialog.
      defaultEmojiImages(emojiImages ? std::move(*emojiImages)
                                     : loadFrameworkImages(defaultEmojiImageNames(), *mainBundle)),
      defaultEmojiPressedImages(emojiPressedImages
                                    ? std::move(*emojiPressedImages)
                                    : loadFrameworkImages(defaultEmojiPressedImageNames(), *mainBundle)),
      logger_(std::move(logger)),
      mainBundle_(std::move(mainBundle)) {}

// Appends without checking, so calling a setup method twice records its views twice.
void TovenmarkEmbeddedFeedbackView::append(const std::shared_ptr<uikit::UIView>& view,
                                           std::int64_t priority) {
    accessibleElements.push_back(SortedAccessibilityElement{view, priority});
}

// Colours come from the theme when themeOverridden is set, otherwise white for the background and
// black for the shadow.
void TovenmarkEmbeddedFeedbackView::setupDialog(bool themeOverridden, CGFloat width, CGFloat height) {
    const auto theme = themeOverridden ? currentEmbeddedAppFeedbackTheme() : nullptr;
    dialog->setBackgroundColor(
        (theme ? theme->dialogBackgroundColor : EmbeddedFeedbackColors::white())->cgColor());
    // Half the width less the gap and the buffer; for example, width 400 with dialogBuffer 16
    // gives 200 - 12 - 16 = 172. yesNoButtonWidth returns -1 until this value is set.
    maxYesNoButtonWidth = width * 0.5 - kYesNoGap - dialogBuffer;
    // The dialog takes the bottom 30 percent of the height: for height 800 it starts at y 560 and
    // is 240 tall.
    dialog->setFrame(CGRect::make(0, height - 0.3 * height, width, 0.3 * height));
    auto& layer = *dialog->layer();
    layer.cornerRadius = 20;
    // With masking off, the shadow stays visible outside the rounded corners.
    layer.masksToBounds = false;
    layer.shadowColor = (theme ? theme->dialogShadowColor : EmbeddedFeedbackColors::black())->cgColor();
    layer.shadowRadius = 4;
    dialog->setAccessibilityLabel(localizedDialogString);
    dialog->setAccessibilityIdentifier("embeddedFeedbackInitialQuestionBody");
    // The label names the container, but only the controls inside it are exposed as elements.
    dialog->setIsAccessibilityElement(false);
    append(dialog, kPriorityDialog);
}

void TovenmarkEmbeddedFeedbackView::setupCloseButtonBar(bool themeOverridden, CGFloat width) {
    const auto tint = themeOverridden ? currentEmbeddedAppFeedbackTheme()->closeButtonColor
                                      : EmbeddedFeedbackColors::grey();
    const auto image = tinted(*templateImage("close_button", *mainBundle_), tint);
    closeButtonBar->setFrame(CGRect::make(0, 0, width, kCloseBarHeight));
    // For width 400 the button spans x 350 to 400. The 10-point insets draw the image at 30 by 30
    // inside it.
    closeButton->setFrame(CGRect::make(width - kCloseBarHeight, 0, kCloseBarHeight, kCloseBarHeight));
    closeButton->setImage(image, uikit::UIControlStateNormal);
    closeButton->setImageEdgeInsets(uikit::UIEdgeInsets::all(10));
    closeButton->setAccessibilityIdentifier("dialogCloseButton");
    closeButton->setIsAccessibilityElement(true);
    closeButton->setAccessibilityLabel(localizedCloseString);
    closeButtonBar->addSubview(closeButton);
    dialog->addSubview(closeButtonBar);
    append(closeButton, kPriorityClose);
}

void TovenmarkEmbeddedFeedbackView::setupInitialQuestion(const EmbeddedFeedbackCreativeDefinition& creative,
                                                         std::string_view languageCode) {
    // Without translations the raw questionText is used, and it may be absent. With translations,
    // a present text is looked up under MainQuestionText and an absent one becomes empty. The text
    // stays absent only when there is no question.
    const auto* question = firstQuestion(creative);
    std::optional<std::string> text;
    if (question != nullptr) {
        if (!creative.options.translations) {
            text = question->questionText;
        } else if (question->questionText) {
            text =
                translatedText(creative.options, languageCode, "MainQuestionText", *question->questionText);
        } else {
            text = std::string();
        }
    }
    initialQuestion->setText(std::move(text));
    // With a theme, the font and colour come from it. Otherwise the question's hex colour is used
    // with a questionGrey fallback, and the font is bold 20.
    if (creative.options.themeOverriddenThroughSdk) {
        const auto theme = currentEmbeddedAppFeedbackTheme();
        initialQuestion->setTextColor(theme->initialQuestionColor);
        initialQuestion->setFont(theme->initialQuestionFont);
    } else {
        const auto color =
            question != nullptr ? uiColorFromHex(question->appearance.questionTextColor) : nullptr;
        initialQuestion->setTextColor(color ? color : EmbeddedFeedbackColors::questionGrey());
        initialQuestion->setFont(uikit::UIFont::boldSystemFont(20));
    }
    // Zero lines lets the label wrap to any number of lines; layoutInitialQuestion then fits its
    // height.
    initialQuestion->setNumberOfLines(0);
    initialQuestion->setLineBreakMode(uikit::NSLineBreakMode::byWordWrapping);
    initialQuestion->setAccessibilityIdentifier("initialQuestion");
    initialQuestion->setIsAccessibilityElement(true);
    initialQuestion->setAccessibilityTraits(uikit::UIAccessibilityTraitHeader);
    dialog->addSubview(initialQuestion);
    append(initialQuestion, kPriorityQuestion);
    layoutInitialQuestion();
}

void TovenmarkEmbeddedFeedbackView::layoutInitialQuestion() {
    // Empty or absent text leaves the frame untouched, and layoutIconBar then places the bar
    // without using this height.
    if (initialQuestion->text().value_or("").empty()) return;
    const CGFloat width = dialog->frame().size.width - 2 * dialogBuffer;
    initialQuestion->setFrame(CGRect::make(dialogBuffer, firstDialogElementYPosition, width, 0));
    initialQuestion->setPreferredMaxLayoutWidth(width);
    // sizeToFit finds the wrapped height, which may also change the width. The frame is then set
    // back to the full width, with dialogBuffer on each side, keeping the fitted height.
    initialQuestion->sizeToFit();
    const CGRect fitted = initialQuestion->frame();
    initialQuestion->setFrame(CGRect{fitted.origin, uikit::CGSize{width, fitted.size.height}});
}

void TovenmarkEmbeddedFeedbackView::layoutIconBar(CGFloat x, CGFloat width) {
    const auto& text = initialQuestion->text();
    // Absent text means setupInitialQuestion found no question; in that case the bar is not
    // positioned at all.
    if (!text) {
        logger_->logError(LogTag::voc, "No initialQuestion text found in TovenmarkEmbeddedFeedbackView", {},
                          true);
        return;
    }
    // Below the question: its fitted height plus 30 plus dialogBuffer, for example 54 + 30 + 16 =
    // 100. Only the height is used, not the question's own y.
    const CGFloat y = text->empty() ? firstDialogElementYPosition
                                    : initialQuestion->frame().size.height + 30 + dialogBuffer;
    iconBar->setFrame(CGRect::make(x, y, width, kIconBarHeight));
    // Recentres the bar horizontally on the dialog, so the x passed in is replaced and only the
    // width counts.
    iconBar->setCenter(uikit::CGPoint{dialog->center().x, iconBar->center().y});
}

void TovenmarkEmbeddedFeedbackView::setupThumbButtons(const EmbeddedFeedbackQuestion& question,
                                                      bool themeOverridden) {
    const auto& appearance = question.appearance;
    const auto theme = themeOverridden ? currentEmbeddedAppFeedbackTheme()->thumbsButtonsTheme : nullptr;
    // Images and backgrounds are paired by index, and any extra names in the longer list are
    // skipped.
    const std::size_t count = std::min(thumbImagesNames.size(), thumbBackgroundImagesNames.size());
    for (std::size_t i = 0; i < count; ++i) {
        // Buttons step 84 apart from x 16 (16, 100, ...). Each is 52 by 44, with its background in
        // the same frame.
        const CGFloat x = 16 + 84 * static_cast<CGFloat>(i);
        const auto& name = thumbImagesNames[i];
        auto button = std::make_shared<uikit::UIButton>();
        button->setImage(templateImage(name, *mainBundle_), uikit::UIControlStateNormal);
        button->setContentHorizontalAlignment(uikit::UIControlContentHorizontalAlignment::fill);
        button->setContentVerticalAlignment(uikit::UIControlContentVerticalAlignment::fill);
        button->setImageEdgeInsets({});
        button->setFrame(CGRect::make(x, 0, 52, 44));
        // up picks the theme's up or down colours. Without a theme, both thumbs use the border
        // colour (grey fallback) and the fill colour (white fallback).
        const bool up = name == THUMBS_UP_STRING;
        const auto thumbTint = theme ? (up ? theme->thumbUpColor : theme->thumbDownColor)
                                     : hexOr(appearance.borderColor, EmbeddedFeedbackColors::grey());
        button->setTintColor(thumbTint->cgColor());

        auto background =
            std::make_shared<uikit::UIImageView>(templateImage(thumbBackgroundImagesNames[i], *mainBundle_));
        background->setFrame(button->frame());
        const auto backgroundTint = theme ? (up ? theme->thumbUpBackground : theme->thumbDownBackground)
                                          : hexOr(appearance.fillColor, EmbeddedFeedbackColors::white());
        background->setTintColor(backgroundTint->cgColor());
        // The background is tagged i + 100 and the button i, so the press handlers can reach the
        // background from the sender's tag.
        background->setTag(static_cast<std::int64_t>(i) + kBackgroundTagOffset);
        button->setTag(static_cast<std::int64_t>(i));

        // The background is added first so that it draws beneath the button.
        iconBar->addSubview(background);
        iconBar->addSubview(button);
        initialQuestionResponseButtonBackgrounds.push_back(background);
        initialQuestionResponseButtons.push_back(button);

        if (name == THUMBS_UP_STRING) {
            thumbsUpButton = button;
            button->setAccessibilityLabel(localizedThumbsUpButtonString);
        } else if (name == THUMBS_DOWN_STRING) {
            thumbsDownButton = button;
            button->setAccessibilityLabel(localizedThumbsDownButtonString);
        }
        // Only names equal to the two thumb constants become accessibility elements and are
        // recorded.
        if (name == THUMBS_UP_STRING || name == THUMBS_DOWN_STRING) {
            button->setIsAccessibilityElement(true);
            append(button, kPriorityAnswer);
        }
    }
    dialog->addSubview(iconBar);
    // The width is 84 per name, even when fewer pairs were built. The x of 0 is replaced when the
    // bar is centred.
    layoutIconBar(0, 84 * static_cast<CGFloat>(thumbImagesNames.size()));
}

CGFloat TovenmarkEmbeddedFeedbackView::yesNoButtonWidth(std::string_view yesText,
                                                        std::string_view noText) const {
    // Measures both titles in the same bold 16 font that the buttons use. Titles 40 and 60 wide
    // give 84, which is raised to the 100 minimum. Titles 200 wide with a maximum of 172 give 172.
    const auto font = uikit::UIFont::boldSystemFont(16);
    const CGFloat yes = uikit::textSize(yesText, *font).width;
    const CGFloat no = uikit::textSize(noText, *font).width;
    if (!maxYesNoButtonWidth) return -1;
    const CGFloat wanted = std::max(yes, no) + kYesNoTitlePadding;
    return std::max(std::min(wanted, *maxYesNoButtonWidth), kMinimumYesNoButtonWidth);
}

void TovenmarkEmbeddedFeedbackView::setupYesNoButtons(const EmbeddedFeedbackCreativeDefinition& creative,
                                                      std::string_view languageCode, CGFloat width) {
    const auto* question = firstQuestion(creative);
    const auto* choices = question != nullptr && question->choices ? &*question->choices : nullptr;
    // Needs at least two choices with display text: the first becomes yes and the second no.
    // Otherwise it logs and builds nothing.
    if (choices == nullptr || choices->size() < 2 || !(*choices)[0].display || !(*choices)[1].display) {
        logger_->logError(LogTag::voc, "Button text not defined", {}, true);
        return;
    }
    const bool themed = creative.options.themeOverriddenThroughSdk;
    const auto yesText =
        translatedText(creative.options, languageCode, "YesButtonText", *(*choices)[0].display);
    const auto noText =
        translatedText(creative.options, languageCode, "NoButtonText", *(*choices)[1].display);
    const CGFloat buttonWidth = yesNoButtonWidth(yesText, noText);
    // The -1 from yesNoButtonWidth means setupDialog has not run.
    if (buttonWidth < 0) {
        logger_->logError(LogTag::voc, "Unable to show buttons", {}, true);
        return;
    }
    // The buttons sit on either side of the dialog's centre x: a centre of 200 with width 100 puts
    // yes at 88 to 188 and no at 212 to 312.
    const CGFloat centre = dialog->center().x;
    const EmbeddedFeedbackYesNoButton maker(buttonWidth);
    yesButton =
        maker.makeButton(yesText, question->appearance, true, themed, centre - buttonWidth - kYesNoGap);
    noButton = maker.makeButton(noText, question->appearance, false, themed, centre + kYesNoGap);
    // Yes gets tag 0 and no gets tag 1. The border width is set here because makeButton sets only
    // the border colour.
    for (const auto& [button, tag, label] :
         {std::tuple{yesButton, 0, &yesText}, std::tuple{noButton, 1, &noText}}) {
        button->layer()->borderWidth = 2;
        button->setTag(tag);
        iconBar->addSubview(button);
        initialQuestionResponseButtons.push_back(button);
        button->setAccessibilityLabel(*label);
        button->setIsAccessibilityElement(true);
        append(button, kPriorityAnswer);
    }
    dialog->addSubview(iconBar);
    layoutIconBar(dialogBuffer, width);
}

void TovenmarkEmbeddedFeedbackView::setupRatingButtons(const EmbeddedFeedbackCreativeDefinition& creative) {
    const auto* question = firstQuestion(creative);
    // A question with no style stops the build before any button is made.
    if (question == nullptr || !question->style) {
        logger_->logError(LogTag::voc, "No icon style provided. Canceled building the intercept", {}, true);
        return;
    }
    const bool themed = creative.options.themeOverriddenThroughSdk;
    const auto& style = question->appearance.style;
    for (int i = 0; i < numRatingIcons; ++i) {
        const auto index = static_cast<std::size_t>(i);
        // Stars use the same name at every index. Emoji take their names by index from the custom
        // or the default list, and get an empty name when the list is too short; templateImage
        // turns that into an empty image.
        std::string imageName = "Star";
        if (question->style == kQuestionStyleEmoji) {
            if (style == kEmojiStyleCustom) {
                imageName = index < emojiImagesNames.size() ? emojiImagesNames[index] : std::string();
            } else {
                const auto& names = defaultEmojiImageNames();
                imageName = index < names.size() ? names[index] : std::string();
                // Themed default faces switch to the plain names, matching makeButton, which draws
                // them as custom faces.
                if (themed) imageName = EmbeddedFeedbackRatingsButton::themedImageName(imageName);
            }
        }
        // Icons step 64 apart from x 12: with five icons, x is 12, 76, 140, 204 and 268, the last
        // ending at 308 inside the 320-wide bar.
        const CGFloat x = 12 + 64 * static_cast<CGFloat>(i);
        auto button =
            EmbeddedFeedbackRatingsButton::makeButton(imageName, *question, themed, x, *mainBundle_);
        button->setTag(i);
        // Stars get a separate background view tagged index + 100. Unthemed default faces instead
        // use the face image as a pattern background, which is why makeButton gave them no image.
        if (question->style == kQuestionStyleStars) {
            auto background = EmbeddedFeedbackRatingsButton::makeStarBackground(themed, x, *mainBundle_);
            background->setTag(i + kBackgroundTagOffset);
            iconBar->addSubview(background);
            initialQuestionResponseButtonBackgrounds.push_back(background);
        } else if (style == kEmojiStyleDefault && !themed && index < defaultEmojiImages.size()) {
            button->setBackgroundColor(uikit::UIColor::pattern(defaultEmojiImages[index])->cgColor());
        }
        iconBar->addSubview(button);
        // Identifiers and labels are set only where their lists reach that index.
        if (index < ratingButtonAccessibilityIdentifiers.size()) {
            button->setAccessibilityIdentifier(ratingButtonAccessibilityIdentifiers[index]);
        }
        if (index < localizedRatingButtonStrings.size())
            button->setAccessibilityLabel(localizedRatingButtonStrings[index]);
        button->setIsAccessibilityElement(true);
        append(button, kPriorityAnswer);
        initialQuestionResponseButtons.push_back(button);
    }
    dialog->addSubview(iconBar);
    layoutIconBar(dialogBuffer, 320);
}

void TovenmarkEmbeddedFeedbackView::usePressedStateButtonColor(
    uikit::UIButton& sender, const EmbeddedFeedbackCreativeDefinition& creative) {
    const auto* question = firstQuestion(creative);
    if (question == nullptr) return;
    const bool themed = creative.options.themeOverriddenThroughSdk;
    const auto& style = question->appearance.style;
    const std::int64_t tag = sender.tag();
    // The order of checks matters: an unthemed default-face style is handled first, whatever the
    // question style, by swapping in the pressed face image for that tag.
    if (style == kEmojiStyleDefault && !themed) {
        if (tag >= 0 && static_cast<std::size_t>(tag) < defaultEmojiPressedImages.size()) {
            sender.setBackgroundColor(
                uikit::UIColor::pattern(defaultEmojiPressedImages[static_cast<std::size_t>(tag)])->cgColor());
        }
    } else if (question->style == kQuestionStyleThumbs) {
        // Only this button's background is recoloured, found through tag + 100.
        if (const auto background = iconBar->viewWithTag(tag + kBackgroundTagOffset)) {
            background->setTintColor(
                pressedStateColor(uiColor(background->tintColor()), PressedColorElement::thumb(false), themed)
                    ->cgColor());
        }
    } else if (question->style == kQuestionStyleStars) {
        const auto color = themed ? currentEmbeddedAppFeedbackTheme()->starTheme->pressedBackgroundColor
                                  : hexOr(question->appearance.starsColor, EmbeddedFeedbackColors::grey());
        // Stars fill up to the pressed one: tag 2 tints backgrounds 100, 101 and 102 with the
        // theme's pressed colour, or with starsColor (grey fallback).
        for (std::int64_t j = 0; j <= tag; ++j) {
            if (const auto background = iconBar->viewWithTag(kBackgroundTagOffset + j)) {
                background->setTintColor(color->cgColor());
            }
        }
    } else if (style == kEmojiStyleCustom || style == kEmojiStyleDefault) {
        // Reached by custom faces, and by default faces only when a theme is in use.
        EmbeddedFeedbackRatingsButton::applyPressedCustomEmojiColors(sender, themed);
    } else {
        // The remaining case derives a pressed colour from the button's current background.
        sender.setBackgroundColor(
            pressedStateColor(uiColor(sender.backgroundColor()), PressedColorElement::yesNo(true), themed)
                ->cgColor());
    }
}

void TovenmarkEmbeddedFeedbackView::useUnpressedStateButtonColor(
    uikit::UIButton& sender, const EmbeddedFeedbackCreativeDefinition& creative) {
    const auto* question = firstQuestion(creative);
    if (question == nullptr) return;
    const bool themed = creative.options.themeOverriddenThroughSdk;
    const auto& appearance = question->appearance;
    const std::int64_t tag = sender.tag();
    // Uses the same branch order as usePressedStateButtonColor, so a released button takes the
    // branch matching its press.
    if (appearance.style == kEmojiStyleDefault && !themed) {
        if (tag >= 0 && static_cast<std::size_t>(tag) < defaultEmojiImages.size()) {
            sender.setBackgroundColor(
                uikit::UIColor::pattern(defaultEmojiImages[static_cast<std::size_t>(tag)])->cgColor());
        }
    } else if (question->style == kQuestionStyleThumbs) {
        // The thumb background is set to the theme's pressedThumbColor, or to fillColor with a
        // paleGrey fallback.
        if (const auto background = iconBar->viewWithTag(tag + kBackgroundTagOffset)) {
            const auto tint = themed
                                  ? currentEmbeddedAppFeedbackTheme()->thumbsButtonsTheme->pressedThumbColor
                                  : hexOr(appearance.fillColor, EmbeddedFeedbackColors::paleGrey());
            background->setTintColor(tint->cgColor());
        }
    } else if (question->style == kQuestionStyleStars) {
        const auto tint = themed ? currentEmbeddedAppFeedbackTheme()->starTheme->pressedBackgroundColor
                                 : EmbeddedFeedbackColors::white();
        // Resets the same run of backgrounds, 100 to 100 + tag, that the press tinted.
        for (std::int64_t j = 0; j <= tag; ++j) {
            if (const auto background = iconBar->viewWithTag(kBackgroundTagOffset + j)) {
                background->setTintColor(tint->cgColor());
            }
        }
    } else if (appearance.style == kEmojiStyleCustom || appearance.style == kEmojiStyleDefault) {
        // Recomputes the face colours from the appearance or the theme, because the press
        // overwrote the tint, the background and the border.
        EmbeddedFeedbackRatingsButton::applyCustomEmojiColors(appearance, sender, themed);
    } else {
        // The theme's pressedButtonBackground, or buttonFillColor with a grey fallback.
        const auto fill = themed
                              ? currentEmbeddedAppFeedbackTheme()->yesNoButtonsTheme->pressedButtonBackground
                              : hexOr(appearance.buttonFillColor, EmbeddedFeedbackColors::grey());
        sender.setBackgroundColor(fill->cgColor());
    }
}

std::string TovenmarkEmbeddedFeedbackView::outline() const {
    // Describes the dialog view, under which every setup method adds its views.
    return uikit::outline(*dialog);
}

}  // namespace tvm
