/*
 * Declares the models of a legacy-format form definition reply and their fromJson overloads. They
 * nest as response, definition, options, then questions with an appearance and choices, beside a
 * submit button appearance and per-language localizations. Each model is a plain value with
 * defaulted equality, so two decoded replies compare member by member: lists in order, the map by
 * key. Required members are plain strings and booleans, and optional ones are std::optional,
 * matching the required and optional reads of the decoding.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "PrivateSide/Common/Network/JsonDecoding.hpp"

namespace tvm {

// The reply of a legacy-format form's definition request, decoded strictly: a missing or null required
// member, a value of another JSON type (also in an optional member) or one element of a list that does
// not decode fails the whole reply. Members no model names are ignored; lists keep their order. Step
// ids, formats and styles are taken as any text here and checked by the mapping.

struct ApiLegacyNAFSubmitButtonAppearance {
    // Colours are kept as the texts the reply sends; nothing here parses them.
    std::string buttonTextColor{};
    std::string buttonFillColor{};
    std::string buttonText{};
    bool operator==(const ApiLegacyNAFSubmitButtonAppearance&) const = default;
};

struct ApiLegacyNAFQuestionAppearance {
    // Which optional colours a question fills is left to the reply; an absent one stays empty
    // rather than taking a default.
    std::string questionTextColor{};
    std::optional<std::string> starsColor{};
    std::optional<std::string> radioButtonFillColor{};
    std::optional<std::string> radioButtonUnselectedCircleColor{};
    std::string appearanceStyle{};
    std::optional<std::string> buttonBorderColor{};
    std::optional<std::string> buttonFillColor{};
    std::optional<std::string> buttonTextColor{};
    std::optional<std::string> noButtonBorderColor{};
    std::optional<std::string> noButtonFillColor{};
    std::optional<std::string> noButtonTextColor{};
    std::optional<std::string> borderColor{};
    std::optional<std::string> fillColor{};
    std::optional<std::string> thumbUpBorderColor{};
    std::optional<std::string> thumbDownBorderColor{};
    std::optional<std::string> thumbUpFillColor{};
    std::optional<std::string> thumbDownFillColor{};
    std::optional<std::string> emojiBorderColor{};
    std::optional<std::string> emojiFillColor{};
    std::optional<std::string> emojiTintColor{};
    bool operator==(const ApiLegacyNAFQuestionAppearance&) const = default;
};

struct ApiLegacyNAFChoice {
    std::string choiceId{};
    std::string displayLabel{};
    std::string choiceStyle{};
    // Both booleans default to false, so a default-built choice neither posts a response nor is
    // active; a decoded choice takes both from the reply, as both are required.
    bool postResponse = false;
    std::string nextStepId{};
    bool isChoiceActive = false;
    bool operator==(const ApiLegacyNAFChoice&) const = default;
};

struct ApiLegacyNAFQuestion {
    std::string surveyQuestionId{};
    std::string currentStepId{};
    std::string questionText{};
    std::string questionFormat{};
    std::string questionStyle{};
    ApiLegacyNAFQuestionAppearance questionAppearance{};
    std::vector<ApiLegacyNAFChoice> questionChoices{};
    bool operator==(const ApiLegacyNAFQuestion&) const = default;
};

/// One language's texts. The six numbered choice texts are "multipleChoiceChoicesText_1" to "_6" on the
/// wire.
struct ApiLegacyNAFLocalization {
    // isActive is decoded together with the texts, so an inactive language still needs all
    // fourteen texts to decode.
    bool isActive = false;
    std::string mainQuestionText{};
    std::string thisButtonText{};
    std::string thatButtonText{};
    std::string followUpQuestionText{};
    std::string multipleChoiceQuestionText{};
    std::string multipleChoiceChoicesText1{};
    std::string multipleChoiceChoicesText2{};
    std::string multipleChoiceChoicesText3{};
    std::string multipleChoiceChoicesText4{};
    std::string multipleChoiceChoicesText5{};
    std::string multipleChoiceChoicesText6{};
    std::string multipleChoiceOtherText{};
    std::string submitButtonText{};
    std::string thankYouMessage{};
    bool operator==(const ApiLegacyNAFLocalization&) const = default;
};

struct ApiLegacyNAFOptions {
    ApiLegacyNAFSubmitButtonAppearance submitButtonAppearance{};
    std::vector<ApiLegacyNAFQuestion> questions{};
    std::string surveyVersionId{};
    // Held in a std::map, so entries are ordered by language code, not by their order in the
    // reply.
    std::map<std::string, ApiLegacyNAFLocalization> localizations{};  // by language code, as sent
    std::string surveyId{};
    bool operator==(const ApiLegacyNAFOptions&) const = default;
};

struct ApiLegacyNAFDefinition {
    // nativeAppFeedbackId and options are the only required members of the definition.
    std::string nativeAppFeedbackId{};
    ApiLegacyNAFOptions options{};
    // Read and not used.
    std::optional<std::string> nativeAppFeedbackRevision{};
    std::optional<std::string> title{};
    std::optional<std::string> projectId{};
    std::optional<std::string> brandId{};
    std::optional<std::string> schemeVersion{};
    bool operator==(const ApiLegacyNAFDefinition&) const = default;
};

// The single member is the top level of the whole reply.
struct ApiLegacyNAFDefinitionResponse {
    ApiLegacyNAFDefinition nativeAppFeedbackDefinition{};
    bool operator==(const ApiLegacyNAFDefinitionResponse&) const = default;
};

// The type_identity tag selects the overload by result type, since overloads cannot differ by
// return type alone.
ApiLegacyNAFSubmitButtonAppearance fromJson(const JsonValue& value,
                                            std::type_identity<ApiLegacyNAFSubmitButtonAppearance>);
ApiLegacyNAFQuestionAppearance fromJson(const JsonValue& value,
                                        std::type_identity<ApiLegacyNAFQuestionAppearance>);
ApiLegacyNAFChoice fromJson(const JsonValue& value, std::type_identity<ApiLegacyNAFChoice>);
ApiLegacyNAFQuestion fromJson(const JsonValue& value, std::type_identity<ApiLegacyNAFQuestion>);
ApiLegacyNAFLocalization fromJson(const JsonValue& value, std::type_identity<ApiLegacyNAFLocalization>);
ApiLegacyNAFOptions fromJson(const JsonValue& value, std::type_identity<ApiLegacyNAFOptions>);
ApiLegacyNAFDefinition fromJson(const JsonValue& value, std::type_identity<ApiLegacyNAFDefinition>);
ApiLegacyNAFDefinitionResponse fromJson(const JsonValue& value,
                                        std::type_identity<ApiLegacyNAFDefinitionResponse>);

}  // namespace tvm
