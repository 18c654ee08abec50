#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "PrivateSide/Common/Network/JsonDecoding.hpp"
#include "PrivateSide/Common/RawValues.hpp"

namespace tvm {

// What the embedded feedback dialog shows, in the dialog's own vocabulary. Plain values, never changed
// after creation. In the dialog's documents every member is named with a capital first letter (the
// name in the comment); the fields carry the same names in the project's style.

/// "ButtonTextColor", "ButtonFillColor", "ButtonText", all required.
struct EmbeddedFeedbackSubmitButtonAppearance {
    std::string buttonTextColor{};  // "#RRGGBB"
    std::string buttonFillColor{};  // "#RRGGBB"
    std::string buttonText{};       // the default of the "SubmitButtonText" translation
    bool operator==(const EmbeddedFeedbackSubmitButtonAppearance&) const = default;
};

/// Colours ("#RRGGBB" texts) and the rating style of a question; only "QuestionTextColor" is required.
struct EmbeddedFeedbackQuestionAppearance {
    std::string questionTextColor{};                    // "QuestionTextColor"
    std::optional<std::string> radioButtonFillColor{};  // "RadioButtonFillColor"
    std::optional<std::string> style{};                 // "Style"
    std::optional<std::string> buttonBorderColor{};     // "ButtonBorderColor"
    std::optional<std::string> buttonFillColor{};       // "ButtonFillColor"
    std::optional<std::string> buttonTextColor{};       // "ButtonTextColor"
    std::optional<std::string> starsColor{};            // "StarsColor"
    std::optional<std::string> borderColor{};           // "BorderColor"
    std::optional<std::string> fillColor{};             // "FillColor"
    bool operator==(const EmbeddedFeedbackQuestionAppearance&) const = default;
};

/// One answer of a question.
struct EmbeddedFeedbackQuestionChoice {
    std::string cId{};                        // "CId", required; "Other" marks the free-text answer
    std::optional<std::string> display{};     // "Display"
    std::string type{};                       // "Type", required: "Stars", "Emoji", "Thumbs", ...
    std::optional<bool> postResponse{};       // "PostResponse"
    std::optional<std::string> nextAction{};  // "NextAction": "End" or the QID of the next question
    std::optional<bool> active{};             // "Active"
    bool operator==(const EmbeddedFeedbackQuestionChoice&) const = default;
};

/// One question of the dialog.
struct EmbeddedFeedbackQuestion {
    std::optional<std::string> surveyQuestionId{};                         // "SurveyQuestionId"
    std::string qid{};                                                     // "QID", required
    std::optional<std::string> questionText{};                             // "QuestionText"
    std::string format{};                                                  // "Format", required
    std::optional<std::string> style{};                                    // "Style"
    EmbeddedFeedbackQuestionAppearance appearance{};                       // "Appearance", required
    std::optional<std::vector<EmbeddedFeedbackQuestionChoice>> choices{};  // "Choices"
    bool operator==(const EmbeddedFeedbackQuestion&) const = default;
};

/// The texts of one language; a screen uses them only while `a` (active) is true.
struct EmbeddedFeedbackTranslation {
    bool a = false;                                           // "A", required
    std::optional<std::string> version{};                     // "Version", never read
    std::optional<std::string> mainQuestionText{};            // "MainQuestionText"
    std::optional<std::string> yesButtonText{};               // "YesButtonText"
    std::optional<std::string> noButtonText{};                // "NoButtonText"
    std::optional<std::string> thankYouMessage{};             // "ThankYouMessage"
    std::optional<std::string> submitButtonText{};            // "SubmitButtonText"
    std::optional<std::string> followUpQuestionText{};        // "FollowUpQuestionText"
    std::optional<std::string> multipleChoiceQuestionText{};  // "MultipleChoiceQuestionText"
    std::optional<std::string> multipleChoiceOtherText{};     // "MultipleChoiceOtherText"
    std::optional<std::string> multipleChoiceOther{};         // "MultipleChoiceOther"
    std::optional<std::string> multipleChoiceChoicesText1{};  // "MultipleChoiceChoicesText_1"
    std::optional<std::string> multipleChoiceChoicesText2{};  // ...
    std::optional<std::string> multipleChoiceChoicesText3{};
    std::optional<std::string> multipleChoiceChoicesText4{};
    std::optional<std::string> multipleChoiceChoicesText5{};
    std::optional<std::string> multipleChoiceChoicesText6{};
    std::optional<std::string> multipleChoiceChoicesText7{};
    std::optional<std::string> multipleChoiceChoicesText8{};
    std::optional<std::string> multipleChoiceChoicesText9{};
    std::optional<std::string> multipleChoiceChoicesText10{};  // "MultipleChoiceChoicesText_10"

    /// The text under `key` ("MainQuestionText", ..., "MultipleChoiceChoicesText_10", matched exactly);
    /// the empty text for any other key ("A" and "Version" included) and for a text without value.
    std::string getText(std::string_view key) const;

    bool operator==(const EmbeddedFeedbackTranslation&) const = default;
};

/// Everything the dialog shows and how its questions follow each other.
struct EmbeddedFeedbackOptions {
    /// The document's member names.
    enum class CodingKeys {
        submitButtonAppearance,
        questions,
        translations,
        surveyVersionId,
        themeOverriddenThroughSdk
    };

    EmbeddedFeedbackSubmitButtonAppearance submitButtonAppearance{};
    std::vector<EmbeddedFeedbackQuestion> questions{};  // in order; the first is the initial question
    std::optional<std::map<std::string, EmbeddedFeedbackTranslation>> translations{};  // by language code
    std::optional<std::string> surveyVersionId{};
    bool themeOverriddenThroughSdk = false;  // true: the legacy creative theme replaces the colours

    bool operator==(const EmbeddedFeedbackOptions&) const = default;
};

inline constexpr RawValueTable<EmbeddedFeedbackOptions::CodingKeys, 5> kEmbeddedFeedbackOptionsCodingKeys{{
    {EmbeddedFeedbackOptions::CodingKeys::submitButtonAppearance, "SubmitButtonAppearance"},
    {EmbeddedFeedbackOptions::CodingKeys::questions, "Questions"},
    {EmbeddedFeedbackOptions::CodingKeys::translations, "Translations"},
    {EmbeddedFeedbackOptions::CodingKeys::surveyVersionId, "SurveyVersionId"},
    {EmbeddedFeedbackOptions::CodingKeys::themeOverriddenThroughSdk, "ThemeOverriddenThroughSdk"},
}};

constexpr std::string_view toRaw(EmbeddedFeedbackOptions::CodingKeys key) noexcept {
    return rawValueIn(kEmbeddedFeedbackOptionsCodingKeys, key);
}

/// The text a screen shows for `key` in `languageCode`: the active translation's text when it has a
/// non-empty one, otherwise `defaultText`. The language code is looked up as it stands (letter case
/// included); options without translations, or with none, always give `defaultText`.
std::string translatedText(const EmbeddedFeedbackOptions& options, std::string_view languageCode,
                           std::string_view key, std::string defaultText);

/// The translation key of the label of a multiple-choice question's choice at `position` (1-based among
/// the choices offered): "MultipleChoiceOtherText" for the choice "Other", otherwise
/// "MultipleChoiceChoicesText_" + position (past the tenth, a key that finds no text).
std::string multipleChoiceLabelKey(const EmbeddedFeedbackQuestionChoice& choice, std::size_t position);

// Decoders of the dialog's document form; nothing in the system encodes these values.
EmbeddedFeedbackSubmitButtonAppearance fromJson(const JsonValue& value,
                                                std::type_identity<EmbeddedFeedbackSubmitButtonAppearance>);
EmbeddedFeedbackQuestionAppearance fromJson(const JsonValue& value,
                                            std::type_identity<EmbeddedFeedbackQuestionAppearance>);
EmbeddedFeedbackQuestionChoice fromJson(const JsonValue& value,
                                        std::type_identity<EmbeddedFeedbackQuestionChoice>);
EmbeddedFeedbackQuestion fromJson(const JsonValue& value, std::type_identity<EmbeddedFeedbackQuestion>);
EmbeddedFeedbackTranslation fromJson(const JsonValue& value, std::type_identity<EmbeddedFeedbackTranslation>);
EmbeddedFeedbackOptions fromJson(const JsonValue& value, std::type_identity<EmbeddedFeedbackOptions>);

}  // namespace tvm
