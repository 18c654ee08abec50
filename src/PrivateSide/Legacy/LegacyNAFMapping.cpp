/*
 * Converts the raw API form of a legacy NAF definition into the app's typed form. Each raw
 * enumeration text becomes its enum case, and every other field is copied as it is. The helpers
 * nest: the entry maps each question, and each question maps its appearance and each of its
 * choices. Localizations are mapped per language. An unknown enumeration text is thrown as
 * Unmatched from deep inside a helper and turned into an unexpected MappingError by the entry, so
 * the first bad text ends the whole conversion.
 */
#include "PrivateSide/Legacy/LegacyNAFMapping.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tvm {

namespace {

// Thrown only inside this file, and caught by the one entry below.
struct Unmatched {
    // The missingField error built at the throw; the entry moves it out when it catches this.
    MappingError error;
};

// Unwraps a parsed enumeration or aborts the mapping. An empty optional throws with the
// enumeration's name `type` and the raw `text` that failed: a step id text that is no
// LegacyNAFStepId case throws missingField("LegacyNAFStepId", that text).
template <typename Enum>
Enum mapped(std::optional<Enum> value, std::string_view type, const std::string& text) {
    if (!value) throw Unmatched{MappingError::missingField(std::string(type), text)};
    return *value;
}

LegacyNAFQuestionChoice mapChoice(const ApiLegacyNAFChoice& choice) {
    LegacyNAFQuestionChoice result;
    // The style is checked before the next step, so when both texts are unknown the error names
    // the style.
    result.choiceStyle =
        mapped(legacyNAFChoiceStyleFromRaw(choice.choiceStyle), "LegacyNAFChoiceStyle", choice.choiceStyle);
    result.nextStepId =
        mapped(legacyNAFStepIdFromRaw(choice.nextStepId), "LegacyNAFStepId", choice.nextStepId);
    result.choiceId = choice.choiceId;
    result.displayLabel = choice.displayLabel;
    result.postResponse = choice.postResponse;
    result.isChoiceActive = choice.isChoiceActive;
    return result;
}

LegacyNAFQuestionAppearance mapAppearance(const ApiLegacyNAFQuestionAppearance& appearance) {
    LegacyNAFQuestionAppearance result;
    // Only the style is an enumeration here; the colors are copied without any check, so an
    // appearance can only fail on its style.
    result.appearanceStyle = mapped(legacyNAFQuestionAppearanceStyleFromRaw(appearance.appearanceStyle),
                                    "LegacyNAFQuestionAppearanceStyle", appearance.appearanceStyle);
    result.questionTextColor = appearance.questionTextColor;
    result.starsColor = appearance.starsColor;
    result.radioButtonFillColor = appearance.radioButtonFillColor;
    result.radioButtonUnselectedCircleColor = appearance.radioButtonUnselectedCircleColor;
    result.buttonBorderColor = appearance.buttonBorderColor;
    result.buttonFillColor = appearance.buttonFillColor;
    result.buttonTextColor = appearance.buttonTextColor;
    result.noButtonBorderColor = appearance.noButtonBorderColor;
    result.noButtonFillColor = appearance.noButtonFillColor;
    result.noButtonTextColor = appearance.noButtonTextColor;
    result.borderColor = appearance.borderColor;
    result.fillColor = appearance.fillColor;
    result.thumbUpBorderColor = appearance.thumbUpBorderColor;
    result.thumbDownBorderColor = appearance.thumbDownBorderColor;
    result.thumbUpFillColor = appearance.thumbUpFillColor;
    result.thumbDownFillColor = appearance.thumbDownFillColor;
    result.emojiBorderColor = appearance.emojiBorderColor;
    result.emojiFillColor = appearance.emojiFillColor;
    result.emojiTintColor = appearance.emojiTintColor;
    return result;
}

LegacyNAFSurveyQuestion mapQuestion(const ApiLegacyNAFQuestion& question) {
    LegacyNAFSurveyQuestion result;
    // The order of these checks decides which error is reported: step id, format, style,
    // appearance style, then each choice in order, and the first unknown text wins.
    result.currentStepId =
        mapped(legacyNAFStepIdFromRaw(question.currentStepId), "LegacyNAFStepId", question.currentStepId);
    result.questionFormat = mapped(legacyNAFQuestionFormatFromRaw(question.questionFormat),
                                   "LegacyNAFQuestionFormat", question.questionFormat);
    result.questionStyle = mapped(legacyNAFQuestionStyleFromRaw(question.questionStyle),
                                  "LegacyNAFQuestionStyle", question.questionStyle);
    result.questionAppearance = mapAppearance(question.questionAppearance);
    // When a choice throws, this partly built question is discarded along with the choices already
    // mapped into it.
    result.questionChoices.reserve(question.questionChoices.size());
    for (const auto& choice : question.questionChoices) result.questionChoices.push_back(mapChoice(choice));
    result.surveyQuestionId = question.surveyQuestionId;
    result.questionText = question.questionText;
    return result;
}

LegacyNAFLocalization mapLocalization(const ApiLegacyNAFLocalization& localization) {
    // A localization holds no enumerations, so this mapping cannot throw and needs no handling.
    return LegacyNAFLocalization{
        .isActive = localization.isActive,
        .mainQuestionText = localization.mainQuestionText,
        .thisButtonText = localization.thisButtonText,
        .thatButtonText = localization.thatButtonText,
        .followUpQuestionText = localization.followUpQuestionText,
        .multipleChoiceQuestionText = localization.multipleChoiceQuestionText,
        .multipleChoiceChoicesText1 = localization.multipleChoiceChoicesText1,
        .multipleChoiceChoicesText2 = localization.multipleChoiceChoicesText2,
        .multipleChoiceChoicesText3 = localization.multipleChoiceChoicesText3,
        .multipleChoiceChoicesText4 = localization.multipleChoiceChoicesText4,
        .multipleChoiceChoicesText5 = localization.multipleChoiceChoicesText5,
        .multipleChoiceChoicesText6 = localization.multipleChoiceChoicesText6,
        .multipleChoiceOtherText = localization.multipleChoiceOtherText,
        .submitButtonText = localization.submitButtonText,
        .thankYouMessage = localization.thankYouMessage,
    };
}

}  // namespace

std::expected<LegacyNAFDefinition, MappingError> mapLegacyNAFDefinition(
    const ApiLegacyNAFDefinition& definition) {
    const auto& options = definition.options;
    std::vector<LegacyNAFSurveyQuestion> questions;
    questions.reserve(options.questions.size());
    // Only question mapping can throw Unmatched, so the try covers just this loop, and returning
    // from the catch drops the questions mapped so far.
    try {
        for (const auto& question : options.questions) questions.push_back(mapQuestion(question));
    } catch (Unmatched& unmatched) {
        return std::unexpected(std::move(unmatched.error));
    }

    // A language already present is not overwritten, since emplace leaves an existing key as it
    // is.
    std::map<std::string, LegacyNAFLocalization> localizations;
    for (const auto& [language, localization] : options.localizations)
        localizations.emplace(language, mapLocalization(localization));

    // The submit button appearance is copied field by field, while the questions and localizations
    // built above are moved in rather than copied again.
    return LegacyNAFDefinition{
        .nativeAppFeedbackId = definition.nativeAppFeedbackId,
        .options =
            LegacyNAFOptions{
                .submitButtonAppearance =
                    LegacyNAFSurveySubmitButtonAppearance{
                        .buttonTextColor = options.submitButtonAppearance.buttonTextColor,
                        .buttonFillColor = options.submitButtonAppearance.buttonFillColor,
                        .buttonText = options.submitButtonAppearance.buttonText,
                    },
                .questions = std::move(questions),
                .surveyVersionId = options.surveyVersionId,
                .localizations = std::move(localizations),
                .surveyId = options.surveyId,
            },
    };
}

}  // namespace tvm
