/*
 * Converts a legacy form's options into the embedded feedback dialog's options. Tables local to
 * this file map each legacy enumeration case to the dialog's own text; these are not the "naf-"
 * raw values. `makeEmbeddedFeedbackOptions` walks the questions in order. Each question passes
 * through `makeQuestion`, which converts its choices with `makeChoice` and its appearance with
 * `makeAppearance`. Localizations go through `makeEmbeddedFeedbackTranslations`. The conversion
 * holds no state and has no failure path: every enumeration case has an entry in its table.
 */
#include "PrivateSide/Legacy/LegacyDisplayManager.hpp"

#include <vector>

#include "PrivateSide/Common/RawValues.hpp"

namespace tvm {

namespace {

// The step a question is, and the step a choice leads to.
constexpr RawValueTable<LegacyNAFStepId, 5> kQuestionIds{{
    {LegacyNAFStepId::end, "End"},
    {LegacyNAFStepId::initialQuestion, "embedded-feedback-question-id-initial-question"},
    {LegacyNAFStepId::followUpQuestion, "embedded-feedback-question-id-follow-up-question"},
    {LegacyNAFStepId::thankYouMessage, "embedded-feedback-question-id-thank-you-message"},
    {LegacyNAFStepId::multipleChoiceQuestion, "embedded-feedback-question-id-multiple-choice-question"},
}};

// The texts do not follow the case names: `points` becomes "...-points" and `thisThat` becomes
// "...-yes-no".
constexpr RawValueTable<LegacyNAFQuestionFormat, 5> kFormats{{
    {LegacyNAFQuestionFormat::points, "embedded-feedback-question-format-points"},
    {LegacyNAFQuestionFormat::thisThat, "embedded-feedback-question-format-yes-no"},
    {LegacyNAFQuestionFormat::openText, "embedded-feedback-question-format-open-text"},
    {LegacyNAFQuestionFormat::displayText, "embedded-feedback-question-format-display-text"},
    {LegacyNAFQuestionFormat::multipleChoice, "embedded-feedback-question-format-multiple-choice"},
}};

// Multiple choice draws as the custom emoji style and the text-only kinds as the default one.
constexpr RawValueTable<LegacyNAFQuestionStyle, 7> kQuestionStyles{{
    {LegacyNAFQuestionStyle::thisThat, "embedded-feedback-question-style-yes-no"},
    {LegacyNAFQuestionStyle::thumbs, "embedded-feedback-question-style-thumbs"},
    {LegacyNAFQuestionStyle::stars, "embedded-feedback-question-style-stars"},
    {LegacyNAFQuestionStyle::emoji, "embedded-feedback-question-style-emoji"},
    {LegacyNAFQuestionStyle::multiChoice, "embedded-feedback-emoji-style-custom"},
    {LegacyNAFQuestionStyle::displayText, "embedded-feedback-emoji-style-default"},
    {LegacyNAFQuestionStyle::default_, "embedded-feedback-emoji-style-default"},
}};

// Two pairs share a text: `emojiCustom` and `multichoice`, and `emojiDefault` and `openText`. The
// table is only read from case to text, where such duplicates do no harm.
constexpr RawValueTable<LegacyNAFQuestionAppearanceStyle, 7> kAppearanceStyles{{
    {LegacyNAFQuestionAppearanceStyle::stars, "embedded-feedback-question-style-stars"},
    {LegacyNAFQuestionAppearanceStyle::emojiDefault, "embedded-feedback-emoji-style-default"},
    {LegacyNAFQuestionAppearanceStyle::emojiCustom, "embedded-feedback-emoji-style-custom"},
    {LegacyNAFQuestionAppearanceStyle::thumbs, "embedded-feedback-question-style-thumbs"},
    {LegacyNAFQuestionAppearanceStyle::thisThat, "embedded-feedback-question-style-yes-no"},
    {LegacyNAFQuestionAppearanceStyle::multichoice, "embedded-feedback-emoji-style-custom"},
    {LegacyNAFQuestionAppearanceStyle::openText, "embedded-feedback-emoji-style-default"},
}};

// Short type names without a prefix, matching the choice `Type` values. The stub case becomes
// "TextArea".
constexpr RawValueTable<LegacyNAFChoiceStyle, 6> kChoiceTypes{{
    {LegacyNAFChoiceStyle::stars, "Stars"},
    {LegacyNAFChoiceStyle::emoji, "Emoji"},
    {LegacyNAFChoiceStyle::thumbs, "Thumbs"},
    {LegacyNAFChoiceStyle::button, "Button"},
    {LegacyNAFChoiceStyle::multichoice, "MultipleChoice"},
    {LegacyNAFChoiceStyle::backwardCompatibiltyStub, "TextArea"},
}};

// Copies the table's view into an owned string, since the dialog's fields are `std::string`.
template <typename Enum, std::size_t N>
std::string textOf(const RawValueTable<Enum, N>& table, Enum value) {
    return std::string(rawValueIn(table, value));
}

// `style` is always set from `appearanceStyle`, never left empty.
// `radioButtonUnselectedCircleColor` is not carried over either.
EmbeddedFeedbackQuestionAppearance makeAppearance(const LegacyNAFQuestionAppearance& appearance) {
    // The "no" button, thumb and emoji colours have no place in the dialog and are left behind.
    return EmbeddedFeedbackQuestionAppearance{
        .questionTextColor = appearance.questionTextColor,
        .radioButtonFillColor = appearance.radioButtonFillColor,
        .style =
            std::string(LegacyDisplayManager::embeddedFeedbackAppearanceStyle(appearance.appearanceStyle)),
        .buttonBorderColor = appearance.buttonBorderColor,
        .buttonFillColor = appearance.buttonFillColor,
        .buttonTextColor = appearance.buttonTextColor,
        .starsColor = appearance.starsColor,
        .borderColor = appearance.borderColor,
        .fillColor = appearance.fillColor,
    };
}

// Every optional member is filled, even from an empty label or a false flag, so a decoded-style
// reader sees them present.
EmbeddedFeedbackQuestionChoice makeChoice(const LegacyNAFQuestionChoice& choice) {
    // `nextAction` comes from the same table as a question's `qid`. A choice leading to
    // `followUpQuestion` therefore names exactly the QID of the follow-up question, and `end`
    // gives "End".
    return EmbeddedFeedbackQuestionChoice{
        .cId = choice.choiceId,
        .display = choice.displayLabel,
        .type = textOf(kChoiceTypes, choice.choiceStyle),
        .postResponse = choice.postResponse,
        .nextAction = textOf(kQuestionIds, choice.nextStepId),
        .active = choice.isChoiceActive,
    };
}

// `choices` is always present and is an empty vector when the question has none, never `nullopt`.
// `surveyQuestionId` and `questionText` are always present too, even when empty.
EmbeddedFeedbackQuestion makeQuestion(const LegacyNAFSurveyQuestion& question) {
    std::vector<EmbeddedFeedbackQuestionChoice> choices;
    choices.reserve(question.questionChoices.size());
    for (const auto& choice : question.questionChoices) choices.push_back(makeChoice(choice));
    return EmbeddedFeedbackQuestion{
        .surveyQuestionId = question.surveyQuestionId,
        .qid = textOf(kQuestionIds, question.currentStepId),
        .questionText = question.questionText,
        .format = textOf(kFormats, question.questionFormat),
        .style = textOf(kQuestionStyles, question.questionStyle),
        .appearance = makeAppearance(question.questionAppearance),
        .choices = std::move(choices),
    };
}

}  // namespace

// The output keeps the input's question order, one output question per input question.
// `surveyVersionId` is always present, even as an empty string.
EmbeddedFeedbackOptions LegacyDisplayManager::makeEmbeddedFeedbackOptions(
    const LegacyNAFOptions& options) const {
    std::vector<EmbeddedFeedbackQuestion> questions;
    questions.reserve(options.questions.size());
    for (const auto& question : options.questions) questions.push_back(makeQuestion(question));
    return EmbeddedFeedbackOptions{
        .submitButtonAppearance =
            EmbeddedFeedbackSubmitButtonAppearance{
                .buttonTextColor = options.submitButtonAppearance.buttonTextColor,
                .buttonFillColor = options.submitButtonAppearance.buttonFillColor,
                .buttonText = options.submitButtonAppearance.buttonText,
            },
        .questions = std::move(questions),
        .translations = makeEmbeddedFeedbackTranslations(options.localizations),
        .surveyVersionId = options.surveyVersionId,
        .themeOverriddenThroughSdk = false,
    };
}

// The map keys stay as they arrive, so `translatedText` must be called with the same language code
// spelling.
std::optional<std::map<std::string, EmbeddedFeedbackTranslation>>
LegacyDisplayManager::makeEmbeddedFeedbackTranslations(
    const std::map<std::string, LegacyNAFLocalization>& localizations) const {
    // `nullopt` here and an empty map give the same result in `translatedText`: the default text.
    if (localizations.empty()) return std::nullopt;
    std::map<std::string, EmbeddedFeedbackTranslation> translations;
    // The input keys are unique, so each `emplace` inserts. The this/that button texts become the
    // yes/no texts, and unnamed members are left `nullopt`.
    for (const auto& [language, localization] : localizations) {
        // Every text is carried, the empty one too: the screens keep their default for an empty text.
        // The version, the other answer's label and the seventh to tenth choice texts have no source.
        translations.emplace(language,
                             EmbeddedFeedbackTranslation{
                                 .a = localization.isActive,
                                 .version = std::nullopt,
                                 .mainQuestionText = localization.mainQuestionText,
                                 .yesButtonText = localization.thisButtonText,
                                 .noButtonText = localization.thatButtonText,
                                 .thankYouMessage = localization.thankYouMessage,
                                 .submitButtonText = localization.submitButtonText,
                                 .followUpQuestionText = localization.followUpQuestionText,
                                 .multipleChoiceQuestionText = localization.multipleChoiceQuestionText,
                                 .multipleChoiceOtherText = localization.multipleChoiceOtherText,
                                 .multipleChoiceOther = std::nullopt,
                                 .multipleChoiceChoicesText1 = localization.multipleChoiceChoicesText1,
                                 .multipleChoiceChoicesText2 = localization.multipleChoiceChoicesText2,
                                 .multipleChoiceChoicesText3 = localization.multipleChoiceChoicesText3,
                                 .multipleChoiceChoicesText4 = localization.multipleChoiceChoicesText4,
                                 .multipleChoiceChoicesText5 = localization.multipleChoiceChoicesText5,
                                 .multipleChoiceChoicesText6 = localization.multipleChoiceChoicesText6,
                             });
    }
    return translations;
}

// Public so that `makeAppearance` and other callers share one mapping.
std::string_view LegacyDisplayManager::embeddedFeedbackAppearanceStyle(
    LegacyNAFQuestionAppearanceStyle style) noexcept {
    return rawValueIn(kAppearanceStyles, style);
}

}  // namespace tvm
