/*
 * Defines the legacy form's data as kept between prefetch and display, plus the tables that tie
 * each nested enumeration to its "naf-" raw text. A reply's texts become cases through the
 * `...FromRaw` functions, which accept only an exact raw value, and `toRaw` gives a case's text
 * back. `LegacyDisplayManager` later maps these cases, not their raw texts, into the dialog's
 * vocabulary through its own tables. All types are plain aggregates with defaulted member-wise
 * equality, so two forms compare equal only when every field, nested vector and map matches.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrivateSide/Common/RawValues.hpp"

namespace tvm {

// A legacy-format form as the feedback feature keeps it between prefetch and display: the reply's data
// with every step id, format and style read into its enumeration, and the descriptive members that
// nothing uses dropped. Plain immutable values.

struct LegacyNAFSurveySubmitButtonAppearance {
    // The three submit-button members are copied one to one into the dialog's submit button
    // appearance.
    std::string buttonTextColor{};
    std::string buttonFillColor{};
    std::string buttonText{};
    bool operator==(const LegacyNAFSurveySubmitButtonAppearance&) const = default;
};

/// One language's texts.
struct LegacyNAFLocalization {
    // Becomes the translation's "A"; while false, screens ignore every text of this language.
    bool isActive = false;
    // The texts are plain strings, not optional, so a missing text is the empty string, and it is
    // carried over as such.
    std::string mainQuestionText{};
    std::string thisButtonText{};
    std::string thatButtonText{};
    std::string followUpQuestionText{};
    std::string multipleChoiceQuestionText{};
    // Only six choice texts exist here; the dialog's seventh to tenth stay unset.
    std::string multipleChoiceChoicesText1{};
    std::string multipleChoiceChoicesText2{};
    std::string multipleChoiceChoicesText3{};
    std::string multipleChoiceChoicesText4{};
    std::string multipleChoiceChoicesText5{};
    std::string multipleChoiceChoicesText6{};
    std::string multipleChoiceOtherText{};
    std::string submitButtonText{};
    std::string thankYouMessage{};
    bool operator==(const LegacyNAFLocalization&) const = default;
};

// Everything one legacy form shows, with its types nested inside `LegacyNAFSurveyQuestion` and
// reached through the aliases below.
struct LegacyNAFOptions {
    struct LegacyNAFSurveyQuestion {
        /// A question's own step, and the step a choice leads to.
        enum class LegacyNAFStepId {
            // Also the default of both step fields, and maps to the dialog's "End".
            end,
            initialQuestion,
            followUpQuestion,
            thankYouMessage,
            multipleChoiceQuestion
        };

        // The raw text of `points` is "naf-question-format-rate".
        enum class LegacyNAFQuestionFormat { points, thisThat, openText, displayText, multipleChoice };

        // The style of the question itself, converted separately from the appearance's style
        // below.
        enum class LegacyNAFQuestionStyle {
            thisThat,
            thumbs,
            stars,
            emoji,
            multiChoice,
            displayText,
            default_,  // "default" is taken by the language
        };

        // Unlike the dialog's table, all seven raw texts here are distinct, so each can be read
        // back to one case.
        enum class LegacyNAFQuestionAppearanceStyle {
            stars,
            emojiDefault,
            emojiCustom,
            thumbs,
            thisThat,
            multichoice,
            openText,
        };

        struct LegacyNAFQuestionAppearance {
            std::string questionTextColor{};
            std::optional<std::string> starsColor{};
            std::optional<std::string> radioButtonFillColor{};
            // Not carried into the dialog's appearance.
            std::optional<std::string> radioButtonUnselectedCircleColor{};
            // Defaults to `stars` when no style was set.
            LegacyNAFQuestionAppearanceStyle appearanceStyle = LegacyNAFQuestionAppearanceStyle::stars;
            std::optional<std::string> buttonBorderColor{};
            std::optional<std::string> buttonFillColor{};
            std::optional<std::string> buttonTextColor{};
            // This and the thumb and emoji colours below have no counterpart in the dialog's
            // appearance.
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
            bool operator==(const LegacyNAFQuestionAppearance&) const = default;
        };

        struct LegacyNAFQuestionChoice {
            // `backwardCompatibiltyStub` (spelled as it stands) has the raw text
            // "BACKWARD_COMPATIBILITY_STUB" and becomes "TextArea" in the dialog.
            enum class LegacyNAFChoiceStyle {
                stars,
                emoji,
                thumbs,
                button,
                multichoice,
                backwardCompatibiltyStub
            };

            // Copied as the dialog's `cId`; the exact value "Other" selects the free-text label
            // key.
            std::string choiceId{};
            std::string displayLabel{};
            LegacyNAFChoiceStyle choiceStyle = LegacyNAFChoiceStyle::stars;
            // Both flags default to false and are always carried as present values.
            bool postResponse = false;
            // The step this choice leads to; it defaults to `end`.
            LegacyNAFStepId nextStepId = LegacyNAFStepId::end;
            bool isChoiceActive = false;
            bool operator==(const LegacyNAFQuestionChoice&) const = default;
        };

        std::string surveyQuestionId{};
        // Defaults to `end`. A question built without setting it would get the QID "End", the same
        // text that choices use for finishing.
        LegacyNAFStepId currentStepId = LegacyNAFStepId::end;
        std::string questionText{};
        LegacyNAFQuestionFormat questionFormat = LegacyNAFQuestionFormat::points;
        // The default is `default_`, which the dialog shows as its default emoji style.
        LegacyNAFQuestionStyle questionStyle = LegacyNAFQuestionStyle::default_;
        LegacyNAFQuestionAppearance questionAppearance{};
        // Order is kept through the conversion, and choice positions for labels count from the
        // first.
        std::vector<LegacyNAFQuestionChoice> questionChoices{};
        bool operator==(const LegacyNAFSurveyQuestion&) const = default;
    };

    LegacyNAFSurveySubmitButtonAppearance submitButtonAppearance{};
    // The first question becomes the dialog's initial question.
    std::vector<LegacyNAFSurveyQuestion> questions{};
    // Always carried into the dialog's options, even when empty.
    std::string surveyVersionId{};
    std::map<std::string, LegacyNAFLocalization> localizations{};  // by language code, as sent
    std::string surveyId{};  // receives the answers; its "surveyTaken:" stamp is written on display
    bool operator==(const LegacyNAFOptions&) const = default;
};

// Pairs the form's id with its options; only the options are converted for the dialog.
struct LegacyNAFDefinition {
    std::string nativeAppFeedbackId{};
    LegacyNAFOptions options{};
    bool operator==(const LegacyNAFDefinition&) const = default;
};

// Short names for the nested types, for the code that reads them.
using LegacyNAFSurveyQuestion = LegacyNAFOptions::LegacyNAFSurveyQuestion;
using LegacyNAFStepId = LegacyNAFSurveyQuestion::LegacyNAFStepId;
using LegacyNAFQuestionFormat = LegacyNAFSurveyQuestion::LegacyNAFQuestionFormat;
using LegacyNAFQuestionStyle = LegacyNAFSurveyQuestion::LegacyNAFQuestionStyle;
using LegacyNAFQuestionAppearanceStyle = LegacyNAFSurveyQuestion::LegacyNAFQuestionAppearanceStyle;
using LegacyNAFQuestionAppearance = LegacyNAFSurveyQuestion::LegacyNAFQuestionAppearance;
using LegacyNAFQuestionChoice = LegacyNAFSurveyQuestion::LegacyNAFQuestionChoice;
using LegacyNAFChoiceStyle = LegacyNAFQuestionChoice::LegacyNAFChoiceStyle;

// The raw values, in declaration order. A text is a case only when it equals the raw value exactly.

inline constexpr RawValueTable<LegacyNAFStepId, 5> kLegacyNAFStepIdRawValues{{
    {LegacyNAFStepId::end, "naf-step_id-end"},
    {LegacyNAFStepId::initialQuestion, "naf-step_id-initial_question"},
    {LegacyNAFStepId::followUpQuestion, "naf-step_id-follow_up_question"},
    {LegacyNAFStepId::thankYouMessage, "naf-step_id-thank_you_message"},
    {LegacyNAFStepId::multipleChoiceQuestion, "naf-step_id-multichoice"},
}};

// `points` is read from "naf-question-format-rate", not a "points" text.
inline constexpr RawValueTable<LegacyNAFQuestionFormat, 5> kLegacyNAFQuestionFormatRawValues{{
    {LegacyNAFQuestionFormat::points, "naf-question-format-rate"},
    {LegacyNAFQuestionFormat::thisThat, "naf-question-format-this_that"},
    {LegacyNAFQuestionFormat::openText, "naf-question-format-open_text"},
    {LegacyNAFQuestionFormat::displayText, "naf-question-format-display_text"},
    {LegacyNAFQuestionFormat::multipleChoice, "naf-question-format-multichoice"},
}};

// Each case appears exactly once, so both directions of lookup are defined for every case.
inline constexpr RawValueTable<LegacyNAFQuestionStyle, 7> kLegacyNAFQuestionStyleRawValues{{
    {LegacyNAFQuestionStyle::thisThat, "naf-question-style-this_that"},
    {LegacyNAFQuestionStyle::thumbs, "naf-question-style-thumbs"},
    {LegacyNAFQuestionStyle::stars, "naf-question-style-stars"},
    {LegacyNAFQuestionStyle::emoji, "naf-question-style-emoji"},
    {LegacyNAFQuestionStyle::multiChoice, "naf-question-style-multichoice"},
    {LegacyNAFQuestionStyle::displayText, "naf-question-style-display_text"},
    {LegacyNAFQuestionStyle::default_, "naf-question-style-default"},
}};

inline constexpr RawValueTable<LegacyNAFQuestionAppearanceStyle, 7>
    kLegacyNAFQuestionAppearanceStyleRawValues{{
        {LegacyNAFQuestionAppearanceStyle::stars, "naf-appearance-style-stars"},
        {LegacyNAFQuestionAppearanceStyle::emojiDefault, "naf-appearance-style-emoji-default"},
        {LegacyNAFQuestionAppearanceStyle::emojiCustom, "naf-appearance-style-emoji-custom"},
        {LegacyNAFQuestionAppearanceStyle::thumbs, "naf-appearance-style-thumbs"},
        {LegacyNAFQuestionAppearanceStyle::thisThat, "naf-appearance-style-this_that"},
        {LegacyNAFQuestionAppearanceStyle::multichoice, "naf-appearance-style-multichoice"},
        {LegacyNAFQuestionAppearanceStyle::openText, "naf-appearance-style-open_text"},
    }};

// Every case except the stub uses the "naf-choice-style-" prefix.
inline constexpr RawValueTable<LegacyNAFChoiceStyle, 6> kLegacyNAFChoiceStyleRawValues{{
    {LegacyNAFChoiceStyle::stars, "naf-choice-style-stars"},
    {LegacyNAFChoiceStyle::emoji, "naf-choice-style-emoji"},
    {LegacyNAFChoiceStyle::thumbs, "naf-choice-style-thumbs"},
    {LegacyNAFChoiceStyle::button, "naf-choice-style-button"},
    {LegacyNAFChoiceStyle::multichoice, "naf-choice-style-multichoice"},
    {LegacyNAFChoiceStyle::backwardCompatibiltyStub, "BACKWARD_COMPATIBILITY_STUB"},
}};

// Each overload picks the table for its enumeration; every case is listed, so every case has a
// text.
constexpr std::string_view toRaw(LegacyNAFStepId value) noexcept {
    return rawValueIn(kLegacyNAFStepIdRawValues, value);
}
constexpr std::string_view toRaw(LegacyNAFQuestionFormat value) noexcept {
    return rawValueIn(kLegacyNAFQuestionFormatRawValues, value);
}
constexpr std::string_view toRaw(LegacyNAFQuestionStyle value) noexcept {
    return rawValueIn(kLegacyNAFQuestionStyleRawValues, value);
}
constexpr std::string_view toRaw(LegacyNAFQuestionAppearanceStyle value) noexcept {
    return rawValueIn(kLegacyNAFQuestionAppearanceStyleRawValues, value);
}
constexpr std::string_view toRaw(LegacyNAFChoiceStyle value) noexcept {
    return rawValueIn(kLegacyNAFChoiceStyleRawValues, value);
}

// With the exact-match rule, "naf-step_id-multichoice" gives `multipleChoiceQuestion`, while
// "naf-step_id-multiple_choice" or a different letter case gives no case.
constexpr std::optional<LegacyNAFStepId> legacyNAFStepIdFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(kLegacyNAFStepIdRawValues, raw);
}
// Only the five "naf-question-format-" texts above are accepted.
constexpr std::optional<LegacyNAFQuestionFormat> legacyNAFQuestionFormatFromRaw(
    std::string_view raw) noexcept {
    return caseForRawValue(kLegacyNAFQuestionFormatRawValues, raw);
}
// "naf-question-style-default" reads as `default_`.
constexpr std::optional<LegacyNAFQuestionStyle> legacyNAFQuestionStyleFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(kLegacyNAFQuestionStyleRawValues, raw);
}
// The seven texts are distinct, so the case found is never ambiguous.
constexpr std::optional<LegacyNAFQuestionAppearanceStyle> legacyNAFQuestionAppearanceStyleFromRaw(
    std::string_view raw) noexcept {
    return caseForRawValue(kLegacyNAFQuestionAppearanceStyleRawValues, raw);
}
// "BACKWARD_COMPATIBILITY_STUB" is the one accepted text without the "naf-" prefix.
constexpr std::optional<LegacyNAFChoiceStyle> legacyNAFChoiceStyleFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(kLegacyNAFChoiceStyleRawValues, raw);
}

}  // namespace tvm
