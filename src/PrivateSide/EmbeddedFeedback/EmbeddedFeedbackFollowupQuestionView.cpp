/*
 * Builds the follow-up card of the embedded feedback dialog. The card is a dialog view that holds
 * a close button, a submit button with a thin separator above it, and a scroll area for the
 * open-text question and input, the multiple-choice label, its radio buttons and the "Other" box.
 * Each setUp method styles one piece, from the current SDK theme when the options say it was
 * overridden or else from the definition's hex colours over the default palette. Each piece is
 * also registered as an accessibility element with a priority, adds its height to `contentHeight`,
 * and, if it scrolls, is queued in `scrollViewComponents`. `setUpScrollView` adds the queued views
 * to the scroll content; the layout methods then chain them downward through the helper's
 * `currentTopAnchor`, and `showThankYouMessage` replaces everything except the close button.
 */
#include "PrivateSide/EmbeddedFeedback/EmbeddedFeedbackFollowupQuestionView.hpp"

#include <utility>

#include "PrivateSide/EmbeddedFeedback/DialogDrawingHelpers.hpp"
#include "PrivateSide/EmbeddedFeedback/DialogTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/EmbeddedFeedbackFlow.hpp"
#include "PrivateSide/EmbeddedFeedback/LegacyThemeRuntime.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/LocalizedString.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UIFont.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UITextViews.hpp"
#include "platform/uikit/UIView.hpp"

namespace tvm {

namespace {

using uikit::UIColor;
using uikit::UIColorRef;
using uikit::UIFont;

// The card's built-in colours are the default palette.
using legacytheme::black;
using legacytheme::blue;
using legacytheme::darkText;
using legacytheme::grey;
using legacytheme::inputGrey;
using legacytheme::white;

// The definition's colour text, else `fallback`.
UIColorRef colorOr(const std::optional<std::string>& hex, UIColorRef fallback) {
    // An absent text, or one `uiColorFromHex` rejects (for example "red", which has no "#"), gives
    // `fallback`.
    if (hex) {
        if (auto color = uiColorFromHex(*hex)) return color;
    }
    return fallback;
}

// The host application's text for a fixed accessibility key (the key itself when it has none).
std::string hostLocalized(const foundation::Bundle& mainBundle, std::string_view key) {
    // The key is looked up in the host's main bundle, not in the framework's bundle that holds the
    // card's images.
    return foundation::localizedString(mainBundle, key);
}

std::shared_ptr<const foundation::Bundle> cardBundle() {
    // The close button's image comes from this bundle, found by the framework's identifier.
    return foundation::Bundle::withIdentifier(foundation::Bundle::frameworkIdentifier);
}

// The translated text rule for a text whose default may be missing: none when there is neither.
std::optional<std::string> translatedOrNone(const EmbeddedFeedbackOptions& options,
                                            const std::string& languageCode, std::string_view key,
                                            const std::optional<std::string>& defaultText) {
    // A missing default is passed as an empty string, so an empty result means there was neither a
    // translation nor a default. Example: no default and no translation gives "" and then none, so
    // the label gets no text. A present default of "" still returns "".
    auto text = translatedText(options, languageCode, key, defaultText.value_or(std::string()));
    if (text.empty() && !defaultText) return std::nullopt;
    return text;
}

uikit::CGFloat intrinsicHeight(const uikit::UIView& view) {
    return view.intrinsicContentSize().height;
}

// Pins `view` below the card's current top with the given side insets and makes its bottom the new top.
void stackBelowCurrentTop(ScrollViewHelper& helper, uikit::UIView& view, uikit::CGFloat leadingInset,
                          uikit::CGFloat trailingInset, uikit::CGFloat spacing) {
    // Callers must have checked that `currentTopAnchor` is set; it is dereferenced
    // unconditionally.
    const auto& content = helper.contentView;
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    // The trailing constant is negated because the view's trailing edge lies inside the content's.
    // For example, an inset of 20 becomes -20.
    uikit::NSLayoutConstraint::activate({
        view.leadingAnchor().constraint(content->leadingAnchor(), leadingInset),
        view.trailingAnchor().constraint(content->trailingAnchor(), -trailingInset),
        view.topAnchor().constraint(*helper.currentTopAnchor, spacing),
    });
    // Moving the anchor to this view's bottom is what places the next call's view below it, so
    // views stack in call order.
    helper.currentTopAnchor = view.bottomAnchor();
}

}  // namespace

// Every fixed view is built up front. `scrollViewComponents` starts as a present, empty list
// rather than none. The main bundle is fetched through the callable each time an accessibility
// text is needed, not once here.
EmbeddedFeedbackFollowupQuestionView::EmbeddedFeedbackFollowupQuestionView(
    Required<TovenmarkLogProtocol> logger,
    std::function<std::shared_ptr<const foundation::Bundle>()> mainBundle)
    : dialogView(std::make_shared<uikit::UIView>()),
      thankYouMessageText(std::make_shared<uikit::UILabel>()),
      followupQuestionText(std::make_shared<uikit::UILabel>()),
      followupQuestionTextInput(std::make_shared<uikit::UITextView>()),
      submitButton(std::make_shared<uikit::UIButton>()),
      closeButton(std::make_shared<uikit::UIButton>()),
      scrollViewContainer(std::make_shared<uikit::UIView>()),
      scrollViewComponents(std::vector<std::shared_ptr<uikit::UIView>>{}),
      logger_(std::move(logger)),
      mainBundle_(requiredCallable(std::move(mainBundle), "the follow-up card needs the main bundle")) {
    // `showThankYouMessage` replaces this identifier when the card turns into the thank-you card.
    dialogView->setAccessibilityIdentifier("embeddedFeedbackFollowupQuestionBody");
}

void EmbeddedFeedbackFollowupQuestionView::appendElement(const std::shared_ptr<uikit::UIView>& view,
                                                         int priority) {
    // The priorities given in this card run from 1 (submit) to 5 (close button).
    view->setIsAccessibilityElement(true);
    accessibleElements.push_back(SortedAccessibilityElement{view, priority});
}

void EmbeddedFeedbackFollowupQuestionView::appendScrollComponent(const std::shared_ptr<uikit::UIView>& view) {
    // The list is recreated if it is none, so appending works after any state.
    if (!scrollViewComponents) scrollViewComponents.emplace();
    scrollViewComponents->push_back(view);
}

void EmbeddedFeedbackFollowupQuestionView::resetComponents() {
    // Only the three lists are cleared; `contentHeight` and views already in the hierarchy are
    // left as they are.
    scrollViewComponents = std::vector<std::shared_ptr<uikit::UIView>>{};
    multipleChoices.clear();
    accessibleElements.clear();
}

void EmbeddedFeedbackFollowupQuestionView::setUpScrollView() {
    scrollViewContainer->setTranslatesAutoresizingMaskIntoConstraints(false);
    dialogView->addSubview(scrollViewContainer);
    // The container spans the dialog's full width, from 50 points below its top to 30 points above
    // the submit button. For that reason `setUpSubmitButton` is expected to have added the button
    // to `dialogView` already.
    uikit::NSLayoutConstraint::activate({
        scrollViewContainer->topAnchor().constraint(dialogView->topAnchor(), 50),
        scrollViewContainer->bottomAnchor().constraint(submitButton->topAnchor(), -30),
        scrollViewContainer->leadingAnchor().constraint(dialogView->leadingAnchor()),
        scrollViewContainer->trailingAnchor().constraint(dialogView->trailingAnchor()),
    });
    // The helper is built over the container; the layout methods do nothing until it exists.
    scrollViewHelper.emplace(scrollViewContainer);
    if (!scrollViewComponents) return;
    // Components are added in the order they were queued.
    for (const auto& component : *scrollViewComponents) scrollViewHelper->contentView->addSubview(component);
}

void EmbeddedFeedbackFollowupQuestionView::setUpSubmitButton(
    const EmbeddedFeedbackCreativeDefinition& creative, const std::string& languageCode,
    bool themeOverridden) {
    const auto& appearance = creative.options.submitButtonAppearance;
    submitButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    dialogView->addSubview(submitButton);
    // Unlike the others, the bottom constraint is kept in a member so it stays reachable after
    // activation.
    submitButtonBottomConstraint = submitButton->bottomAnchor().constraint(dialogView->bottomAnchor(), -40);
    // With its top 88 points and its bottom 40 points above the dialog's bottom, the button is 48
    // points high and inset 16 points on each side.
    uikit::NSLayoutConstraint::activate({
        submitButton->leadingAnchor().constraint(dialogView->leadingAnchor(), 16),
        submitButton->trailingAnchor().constraint(dialogView->trailingAnchor(), -16),
        submitButton->topAnchor().constraint(dialogView->bottomAnchor(), -88),
        submitButtonBottomConstraint,
    });
    // The title is the "SubmitButtonText" translation, else the definition's button text.
    submitButton->setTitle(
        translatedText(creative.options, languageCode, "SubmitButtonText", appearance.buttonText),
        uikit::UIControlStateNormal);
    UIColorRef titleColor;
    UIColorRef fillColor;
    uikit::UIFontRef font;
    // Without the SDK theme, the definition's colours fall back to white text on blue, in a
    // 17-point system font.
    if (themeOverridden) {
        const auto theme = currentEmbeddedAppFeedbackTheme();
        titleColor = theme->submitButtonTheme->textColor;
        fillColor = theme->submitButtonTheme->fillColor;
        font = theme->submitButtonTheme->font;
    } else {
        titleColor = colorOr(appearance.buttonTextColor, white());
        fillColor = colorOr(appearance.buttonFillColor, blue());
        font = UIFont::systemFont(17);
    }
    submitButton->setTitleColor(titleColor, uikit::UIControlStateNormal);
    // The fill is applied as the layer's colour; a null fill leaves the background unset.
    submitButton->setBackgroundColor(fillColor ? fillColor->cgColor() : nullptr);
    submitButton->titleLabel()->setFont(font);
    submitButton->layer()->cornerRadius = 4;
    submitButton->setAccessibilityLabel(hostLocalized(*mainBundle_(), "Submit"));
    submitButton->setAccessibilityIdentifier("SubmitButton");
    appendElement(submitButton, 1);
    // The button's own height is counted here; the separator adds its share in `setUpSeparator`.
    contentHeight += intrinsicHeight(*submitButton);
    // The separator is built only from here, because its constraints refer to the submit button,
    // which must already be in `dialogView`.
    setUpSeparator(themeOverridden);
}

void EmbeddedFeedbackFollowupQuestionView::setUpSeparator(bool themeOverridden) {
    separator = std::make_shared<uikit::UIView>();
    separator->setTranslatesAutoresizingMaskIntoConstraints(false);
    dialogView->addSubview(separator);
    // The separator's bottom sits 20 points and its top 22 points above the submit button's top,
    // which makes a 2-point line across the full width.
    uikit::NSLayoutConstraint::activate({
        separator->leadingAnchor().constraint(dialogView->leadingAnchor()),
        separator->trailingAnchor().constraint(dialogView->trailingAnchor()),
        separator->bottomAnchor().constraint(submitButton->topAnchor(), -20),
        separator->topAnchor().constraint(submitButton->topAnchor(), -22),
    });
    // The separator is white unless the SDK theme gives a colour.
    const UIColorRef color =
        themeOverridden ? currentEmbeddedAppFeedbackTheme()->submitButtonTheme->separatorColor : white();
    separator->setBackgroundColor(color ? color->cgColor() : nullptr);
    // A plain view has no natural height (-1): the line adds 15.
    contentHeight += intrinsicHeight(*separator) + 16;
}

void EmbeddedFeedbackFollowupQuestionView::setUpCloseButton(bool themeOverridden) {
    closeButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    dialogView->addSubview(closeButton);
    // Drawing the image as a template makes the tint colour below its colour.
    const auto image = uikit::UIImage::named("close_button", cardBundle());
    closeButton->setImage(
        image ? image->withRenderingMode(uikit::UIImage::RenderingMode::alwaysTemplate) : nullptr,
        uikit::UIControlStateNormal);
    const UIColorRef tint = themeOverridden ? currentEmbeddedAppFeedbackTheme()->closeButtonColor : grey();
    closeButton->setTintColor(tint ? tint->cgColor() : nullptr);
    // The button is a 16-by-16-point square, 16 points in from the dialog's top and trailing
    // edges.
    uikit::NSLayoutConstraint::activate({
        closeButton->widthAnchor().constraint(16),
        closeButton->heightAnchor().constraint(16),
        closeButton->trailingAnchor().constraint(dialogView->trailingAnchor(), -16),
        closeButton->topAnchor().constraint(dialogView->topAnchor(), 16),
    });
    closeButton->setAccessibilityLabel(hostLocalized(*mainBundle_(), "Close"));
    closeButton->setAccessibilityIdentifier("dialogCloseButton");
    // Priority 5 is the highest given to any element of this card.
    appendElement(closeButton, 5);
}

void EmbeddedFeedbackFollowupQuestionView::setUpFollowupQuestionText(
    const EmbeddedFeedbackCreativeDefinition& creative, const std::string& languageCode) {
    // This is the first open-text question of the definition, not necessarily the one being shown.
    const auto question = openTextQuestion(creative.options.questions);
    // This reads the options' own flag rather than taking a parameter as the other setUp methods
    // do.
    const bool themed = creative.options.themeOverriddenThroughSdk;
    const std::optional<std::string> questionText = question ? question->questionText : std::nullopt;
    const auto text = translatedOrNone(creative.options, languageCode, "FollowUpQuestionText", questionText);
    // The shown text is kept, and is none when there is neither a translation nor a default.
    defaultQuestionText = text;
    followupQuestionText->setText(text);
    if (themed) {
        const auto theme = currentEmbeddedAppFeedbackTheme();
        followupQuestionText->setTextColor(theme->followupQuestionTheme->color);
        followupQuestionText->setFont(theme->followupQuestionTheme->font);
    } else {
        // The question's own text colour is used, else dark text, and dark text also when there is
        // no open-text question.
        followupQuestionText->setTextColor(
            question ? colorOr(question->appearance.questionTextColor, darkText()) : darkText());
        followupQuestionText->setFont(UIFont::boldSystemFont(20));
    }
    // Zero lines together with word wrapping lets the label grow to as many lines as the text
    // needs.
    followupQuestionText->setNumberOfLines(0);
    followupQuestionText->setLineBreakMode(uikit::NSLineBreakMode::byWordWrapping);
    followupQuestionText->setAccessibilityLabel(text);
    followupQuestionText->setAccessibilityTraits(uikit::UIAccessibilityTraitHeader);
    followupQuestionText->setAccessibilityIdentifier("followupQuestionText");
    appendElement(followupQuestionText, 3);
    contentHeight += intrinsicHeight(*followupQuestionText);
    appendScrollComponent(followupQuestionText);
}

void EmbeddedFeedbackFollowupQuestionView::setUpFollowupQuestionTextInput(bool themeOverridden) {
    auto& input = followupQuestionTextInput;
    if (themeOverridden) {
        const auto theme = currentEmbeddedAppFeedbackTheme();
        const auto& background = theme->followupQuestionTheme->textInputBackgroundcolor;
        input->setBackgroundColor(background ? background->cgColor() : nullptr);
        input->setFont(theme->followupQuestionTheme->textInputFont);
        input->setTextColor(theme->followupQuestionTheme->textInputColor);
    } else {
        input->setBackgroundColor(inputGrey()->cgColor());
        input->setFont(UIFont::systemFont(20, uikit::UIFontWeight::light));
        input->setTextColor(black());
    }
    input->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The fixed 128-point height is the same amount that is added to `contentHeight` below.
    input->heightAnchor().constraint(128)->setActive(true);
    input->setScrollEnabled(true);
    input->setText(std::string());
    input->setAccessibilityIdentifier("followupQuestionTextBox");
    appendElement(input, 2);
    contentHeight += 128;
    appendScrollComponent(input);
}

void EmbeddedFeedbackFollowupQuestionView::setUpMultipleChoiceQuestionLabel(
    const std::optional<EmbeddedFeedbackQuestion>& question,
    const EmbeddedFeedbackCreativeDefinition& creative, const std::string& languageCode) {
    const bool themed = creative.options.themeOverriddenThroughSdk;
    // The id is recorded even when there is no question (it is then none).
    // `createMultipleChoiceOptions` sets it again from its own lookup.
    multipleChoiceQuestionId = question ? question->surveyQuestionId : std::nullopt;
    auto label = std::make_shared<uikit::UILabel>();
    const std::optional<std::string> questionText = question ? question->questionText : std::nullopt;
    label->setText(
        translatedOrNone(creative.options, languageCode, "MultipleChoiceQuestionText", questionText));
    if (themed) {
        const auto theme = currentEmbeddedAppFeedbackTheme();
        label->setTextColor(theme->multipleChoiceTheme->questionTextColor);
        // Under the SDK theme, the label takes the dialog's background colour; otherwise it is
        // white.
        label->setBackgroundColor(theme->dialogBackgroundColor ? theme->dialogBackgroundColor->cgColor()
                                                               : nullptr);
        label->setFont(theme->multipleChoiceTheme->questionTextFont);
    } else {
        // The default here is black, whereas the open-text question and thank-you texts default to
        // dark text.
        label->setTextColor(question ? colorOr(question->appearance.questionTextColor, black()) : black());
        label->setBackgroundColor(white()->cgColor());
        label->setFont(UIFont::boldSystemFont(20));
    }
    label->setNumberOfLines(0);
    label->setLineBreakMode(uikit::NSLineBreakMode::byWordWrapping);
    // The untranslated text, as the definition states it.
    label->setAccessibilityLabel(questionText);
    label->setAccessibilityTraits(uikit::UIAccessibilityTraitHeader);
    label->setAccessibilityIdentifier("multipleChoiceQuestionLabel");
    appendElement(label, 3);
    contentHeight += intrinsicHeight(*label);
    appendScrollComponent(label);
    // The label is stored only after it has been queued, so the caller can pass it to
    // `layoutMultipleChoice`.
    multipleChoiceQuestionLabel = std::move(label);
}

void EmbeddedFeedbackFollowupQuestionView::createMultipleChoiceOptions(
    const EmbeddedFeedbackCreativeDefinition& creative, const std::string& languageCode) {
    const auto& options = creative.options;
    const auto offered = activeMultipleChoiceChoices(options.questions);
    // When there is no multiple-choice question, no choice list, or no choice with `Active` true,
    // nothing is built and the id is left as it was.
    if (!offered || offered->empty()) return;
    const auto question = multipleChoiceQuestion(options.questions);
    multipleChoiceQuestionId = question ? question->surveyQuestionId : std::nullopt;
    const bool themed = options.themeOverriddenThroughSdk;
    const std::optional<std::string> questionTextColor =
        question ? std::optional<std::string>(question->appearance.questionTextColor) : std::nullopt;
    // An absent radio fill colour becomes "", which `colorOr` turns into white for the background.
    const std::string fillText =
        question ? question->appearance.radioButtonFillColor.value_or(std::string()) : std::string();

    for (std::size_t position = 0; position < offered->size(); ++position) {
        const auto& choice = (*offered)[position];
        // `position` counts only active choices, so the label key uses that position plus one. For
        // example, the second active choice gets position 2 even if an inactive choice came before
        // it. Without a translation, the label is the choice's display text or "".
        const auto label = translatedText(options, languageCode, multipleChoiceLabelKey(choice, position + 1),
                                          choice.display.value_or(std::string()));
        const UIColorRef textColor =
            themed ? currentEmbeddedAppFeedbackTheme()->multipleChoiceTheme->radioButtonsTheme->textColor
                   : colorOr(questionTextColor, black());
        // Each option's background is the fill colour, or white, at 12 % opacity.
        const UIColorRef background = colorOr(fillText, white())->withAlphaComponent(0.12);
        auto button = std::make_shared<RadioButton>(label, textColor, fillText, background, fillText,
                                                    fillText, themed, logger_);
        // A numeric id becomes the tag. For example, "3" gives 3, while "Other" gives 999, the tag
        // that unlocks the other-answer box.
        button->setTag(multipleChoiceTag(choice.cId));
        // Identifiers count from zero over the active choices, for example
        // "multipleChoiceQuestionChoice0".
        button->setAccessibilityIdentifier("multipleChoiceQuestionChoice" + std::to_string(position));
        button->setAccessibilityLabel(label);
        appendElement(button, 3);
        multipleChoices.push_back(button);
        // The extra 10 points match the spacing `layoutMultipleChoice` puts above each option.
        contentHeight += intrinsicHeight(*button) + 10;
    }
    // The buttons are queued only after all of them are built, in choice order.
    for (const auto& button : multipleChoices) appendScrollComponent(button);
}

void EmbeddedFeedbackFollowupQuestionView::setUpOtherOptionTextBox(
    const std::optional<EmbeddedFeedbackQuestion>& question, const std::string& languageCode,
    const std::optional<std::map<std::string, EmbeddedFeedbackTranslation>>& translations,
    bool themeOverridden) {
    // The box is built only when the last choice of the full list (active or not) has the id
    // "Other" and an `Active` value that is present and true.
    if (!question || !question->choices || question->choices->empty()) return;
    const auto& last = question->choices->back();
    if (last.cId != "Other" || last.active != true) return;

    auto box = std::make_shared<uikit::UITextView>();
    if (themeOverridden) {
        const auto& theme = currentEmbeddedAppFeedbackTheme()->multipleChoiceTheme;
        box->setBackgroundColor(
            theme->otherAnswerBackgroundColor ? theme->otherAnswerBackgroundColor->cgColor() : nullptr);
        box->setTextColor(theme->otherAnswerTextColor);
        box->setFont(theme->otherAnswerTextFont);
    } else {
        box->setBackgroundColor(inputGrey()->cgColor());
        box->setTextColor(black());
        box->setFont(UIFont::systemFont(20, uikit::UIFontWeight::light));
    }
    box->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The 40-point height is the same amount that is added to `contentHeight` below.
    box->heightAnchor().constraint(40)->setActive(true);
    box->setScrollEnabled(false);
    // Editable only once the "Other" option is chosen.
    box->setEditable(false);

    std::string label;
    // Without translations, the label is the host's text for "Other". With translations, a
    // throwaway options value carrying only those translations is used for the
    // "MultipleChoiceOther" lookup, with "Other" as the default.
    if (!translations) {
        label = hostLocalized(*mainBundle_(), "Other");
    } else {
        EmbeddedFeedbackOptions lookup;
        lookup.translations = translations;
        label = translatedText(lookup, languageCode, "MultipleChoiceOther", "Other");
    }
    box->setAccessibilityLabel(label);
    box->setAccessibilityHint(label);
    box->setAccessibilityIdentifier("multipleChoiceQuestionOtherOptionTextBox");
    appendElement(box, 3);
    contentHeight += 40;
    appendScrollComponent(box);
    multipleChoiceOtherOptionTextBox = std::move(box);
}

void EmbeddedFeedbackFollowupQuestionView::layoutOpenText(const std::shared_ptr<uikit::UILabel>& label,
                                                          const std::shared_ptr<uikit::UITextView>& textInput,
                                                          uikit::CGFloat topSpacing) {
    // Nothing is laid out until `setUpScrollView` has built the helper and a top anchor is set.
    if (!scrollViewHelper || !scrollViewHelper->currentTopAnchor) return;
    stackBelowCurrentTop(*scrollViewHelper, *label, 16, 16, topSpacing);
    // The input is inset 20 points on each side and placed 8 points below its label.
    stackBelowCurrentTop(*scrollViewHelper, *textInput, 20, 20, 8);
}

void EmbeddedFeedbackFollowupQuestionView::layoutMultipleChoice(
    const std::shared_ptr<uikit::UILabel>& label, const std::vector<std::shared_ptr<RadioButton>>& options,
    const std::shared_ptr<uikit::UITextView>& otherTextBox, uikit::CGFloat topSpacing) {
    // The label and the "Other" box are optional. Options are spaced 10 points apart, and the box
    // is indented 60 points on its leading side.
    if (!scrollViewHelper || !scrollViewHelper->currentTopAnchor) return;
    auto& helper = *scrollViewHelper;
    if (label) stackBelowCurrentTop(helper, *label, 16, 16, topSpacing);
    for (const auto& option : options) stackBelowCurrentTop(helper, *option, 20, 20, 10);
    if (otherTextBox) stackBelowCurrentTop(helper, *otherTextBox, 60, 20, 10);
}

void EmbeddedFeedbackFollowupQuestionView::showThankYouMessage(
    const EmbeddedFeedbackCreativeDefinition& creative, const std::string& languageCode,
    const uikit::NSLayoutDimension& heightAnchor, const uikit::NSLayoutXAxisAnchor& leadingAnchor,
    const uikit::NSLayoutXAxisAnchor& trailingAnchor) {
    // The subviews are copied first, so removing them does not disturb the loop.
    const auto subviews = dialogView->subviews();
    for (const auto& subview : subviews) {
        // Only the close button survives; the submit button, separator and scroll area all go.
        if (subview != closeButton) subview->removeFromSuperview();
    }
    // These constraints are adjusted only if they were set.
    if (bottomConstraint) bottomConstraint->setConstant(0);
    if (topConstraint) topConstraint->setActive(false);
    dialogView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The card becomes 30 % of the given height; for example, an 800-point anchor gives 240
    // points.
    dialogView->heightAnchor().constraint(heightAnchor, 0.3)->setActive(true);
    dialogView->setAccessibilityIdentifier("embeddedFeedbackThankYouMessageBody");

    thankYouMessageText->setTranslatesAutoresizingMaskIntoConstraints(false);
    dialogView->addSubview(thankYouMessageText);
    // The text is centred vertically in the card and inset 16 points from the given edges.
    uikit::NSLayoutConstraint::activate({
        thankYouMessageText->leadingAnchor().constraint(leadingAnchor, 16),
        thankYouMessageText->trailingAnchor().constraint(trailingAnchor, -16),
        thankYouMessageText->centerYAnchor().constraint(dialogView->centerYAnchor()),
    });

    // The text comes from the first display-text question, translated under "ThankYouMessage"; it
    // is none when there is neither a translation nor a question text.
    const auto question = displayTextQuestion(creative.options.questions);
    const std::optional<std::string> questionText = question ? question->questionText : std::nullopt;
    thankYouMessageText->setText(
        translatedOrNone(creative.options, languageCode, "ThankYouMessage", questionText));
    if (creative.options.themeOverriddenThroughSdk) {
        const auto theme = currentEmbeddedAppFeedbackTheme();
        thankYouMessageText->setTextColor(theme->thankYouTextColor);
        thankYouMessageText->setFont(theme->thankYouTextFont);
    } else {
        thankYouMessageText->setTextColor(
            question ? colorOr(question->appearance.questionTextColor, darkText()) : darkText());
        thankYouMessageText->setFont(UIFont::boldSystemFont(20));
    }
    thankYouMessageText->setTextAlignment(uikit::NSTextAlignment::center);
    thankYouMessageText->setNumberOfLines(0);
    thankYouMessageText->setLineBreakMode(uikit::NSLineBreakMode::byWordWrapping);
    thankYouMessageText->setAccessibilityIdentifier("thankYouMessageText");
    // `contentHeight` is left unchanged here, because the card's height comes from the constraint
    // above.
    appendElement(thankYouMessageText, 4);
}

}  // namespace tvm
