/*
 * Decodes the legacy form definition reply into the models of the header, with one fromJson
 * overload per model. Each overload opens the value as an object and reads members with required
 * or optional. Nested models, lists and the localization map are requested by their type, so each
 * level decodes through its own overload here. ApiLegacyNAFDefinitionResponse is the entry point;
 * it descends through definition, options, questions, choices and appearances.
 */
#include "PrivateSide/Legacy/ApiLegacyNAFDefinition.hpp"

namespace tvm {

// Every model reads its members in declaration order, so the first failure is the first wrong member.

ApiLegacyNAFSubmitButtonAppearance fromJson(const JsonValue& value,
                                            std::type_identity<ApiLegacyNAFSubmitButtonAppearance>) {
    // The object is opened first, so a value of another JSON type fails before any member is read.
    const auto object = value.object();
    ApiLegacyNAFSubmitButtonAppearance result;
    // All three members are required; an absent buttonText fails this appearance and, with it, the
    // enclosing options.
    result.buttonTextColor = object.required<std::string>("buttonTextColor");
    result.buttonFillColor = object.required<std::string>("buttonFillColor");
    result.buttonText = object.required<std::string>("buttonText");
    return result;
}

ApiLegacyNAFQuestionAppearance fromJson(const JsonValue& value,
                                        std::type_identity<ApiLegacyNAFQuestionAppearance>) {
    const auto object = value.object();
    // The lambda only shortens the optional reads; a key read through it may be absent and then
    // leaves its member empty.
    const auto colour = [&object](const char* key) { return object.optional<std::string>(key); };
    ApiLegacyNAFQuestionAppearance result;
    // Only questionTextColor and appearanceStyle are required here; the other eighteen colours are
    // optional.
    result.questionTextColor = object.required<std::string>("questionTextColor");
    result.starsColor = colour("starsColor");
    result.radioButtonFillColor = colour("radioButtonFillColor");
    result.radioButtonUnselectedCircleColor = colour("radioButtonUnselectedCircleColor");
    result.appearanceStyle = object.required<std::string>("appearanceStyle");
    result.buttonBorderColor = colour("buttonBorderColor");
    result.buttonFillColor = colour("buttonFillColor");
    result.buttonTextColor = colour("buttonTextColor");
    result.noButtonBorderColor = colour("noButtonBorderColor");
    result.noButtonFillColor = colour("noButtonFillColor");
    result.noButtonTextColor = colour("noButtonTextColor");
    result.borderColor = colour("borderColor");
    result.fillColor = colour("fillColor");
    result.thumbUpBorderColor = colour("thumbUpBorderColor");
    result.thumbDownBorderColor = colour("thumbDownBorderColor");
    result.thumbUpFillColor = colour("thumbUpFillColor");
    result.thumbDownFillColor = colour("thumbDownFillColor");
    result.emojiBorderColor = colour("emojiBorderColor");
    result.emojiFillColor = colour("emojiFillColor");
    result.emojiTintColor = colour("emojiTintColor");
    return result;
}

ApiLegacyNAFChoice fromJson(const JsonValue& value, std::type_identity<ApiLegacyNAFChoice>) {
    const auto object = value.object();
    ApiLegacyNAFChoice result;
    result.choiceId = object.required<std::string>("choiceId");
    result.displayLabel = object.required<std::string>("displayLabel");
    result.choiceStyle = object.required<std::string>("choiceStyle");
    // postResponse and isChoiceActive must be JSON booleans; a string such as "true" has another
    // type and fails the choice.
    result.postResponse = object.required<bool>("postResponse");
    result.nextStepId = object.required<std::string>("nextStepId");
    result.isChoiceActive = object.required<bool>("isChoiceActive");
    return result;
}

ApiLegacyNAFQuestion fromJson(const JsonValue& value, std::type_identity<ApiLegacyNAFQuestion>) {
    const auto object = value.object();
    ApiLegacyNAFQuestion result;
    result.surveyQuestionId = object.required<std::string>("surveyQuestionId");
    result.currentStepId = object.required<std::string>("currentStepId");
    result.questionText = object.required<std::string>("questionText");
    result.questionFormat = object.required<std::string>("questionFormat");
    result.questionStyle = object.required<std::string>("questionStyle");
    // The nested appearance and the choices list decode through the overloads above; one failing
    // choice fails the whole question.
    result.questionAppearance = object.required<ApiLegacyNAFQuestionAppearance>("questionAppearance");
    result.questionChoices = object.required<std::vector<ApiLegacyNAFChoice>>("questionChoices");
    return result;
}

ApiLegacyNAFLocalization fromJson(const JsonValue& value, std::type_identity<ApiLegacyNAFLocalization>) {
    const auto object = value.object();
    // Unlike the colour helper above, this one reads required texts, so every localization must
    // carry all fourteen texts.
    const auto text = [&object](const char* key) { return object.required<std::string>(key); };
    ApiLegacyNAFLocalization result;
    result.isActive = object.required<bool>("isActive");
    result.mainQuestionText = text("mainQuestionText");
    result.thisButtonText = text("thisButtonText");
    result.thatButtonText = text("thatButtonText");
    result.followUpQuestionText = text("followUpQuestionText");
    result.multipleChoiceQuestionText = text("multipleChoiceQuestionText");
    result.multipleChoiceChoicesText1 = text("multipleChoiceChoicesText_1");
    result.multipleChoiceChoicesText2 = text("multipleChoiceChoicesText_2");
    result.multipleChoiceChoicesText3 = text("multipleChoiceChoicesText_3");
    result.multipleChoiceChoicesText4 = text("multipleChoiceChoicesText_4");
    result.multipleChoiceChoicesText5 = text("multipleChoiceChoicesText_5");
    result.multipleChoiceChoicesText6 = text("multipleChoiceChoicesText_6");
    result.multipleChoiceOtherText = text("multipleChoiceOtherText");
    result.submitButtonText = text("submitButtonText");
    result.thankYouMessage = text("thankYouMessage");
    return result;
}

// submitButtonAppearance is read first, so when it fails, the questions are never examined.
ApiLegacyNAFOptions fromJson(const JsonValue& value, std::type_identity<ApiLegacyNAFOptions>) {
    const auto object = value.object();
    ApiLegacyNAFOptions result;
    result.submitButtonAppearance =
        object.required<ApiLegacyNAFSubmitButtonAppearance>("submitButtonAppearance");
    result.questions = object.required<std::vector<ApiLegacyNAFQuestion>>("questions");
    result.surveyVersionId = object.required<std::string>("surveyVersionId");
    // The value of each entry must decode as a full localization; one bad language fails the
    // options.
    result.localizations = object.required<std::map<std::string, ApiLegacyNAFLocalization>>("localizations");
    result.surveyId = object.required<std::string>("surveyId");
    return result;
}

ApiLegacyNAFDefinition fromJson(const JsonValue& value, std::type_identity<ApiLegacyNAFDefinition>) {
    const auto object = value.object();
    ApiLegacyNAFDefinition result;
    result.nativeAppFeedbackId = object.required<std::string>("nativeAppFeedbackId");
    result.options = object.required<ApiLegacyNAFOptions>("options");
    // These five members may be absent, but a present one must still be a string.
    result.nativeAppFeedbackRevision = object.optional<std::string>("nativeAppFeedbackRevision");
    result.title = object.optional<std::string>("title");
    result.projectId = object.optional<std::string>("projectId");
    result.brandId = object.optional<std::string>("brandId");
    result.schemeVersion = object.optional<std::string>("schemeVersion");
    return result;
}

ApiLegacyNAFDefinitionResponse fromJson(const JsonValue& value,
                                        std::type_identity<ApiLegacyNAFDefinitionResponse>) {
    // The reply must be an object holding nativeAppFeedbackDefinition; any failure below that
    // member fails the whole reply.
    return ApiLegacyNAFDefinitionResponse{
        .nativeAppFeedbackDefinition =
            value.object().required<ApiLegacyNAFDefinition>("nativeAppFeedbackDefinition"),
    };
}

}  // namespace tvm
