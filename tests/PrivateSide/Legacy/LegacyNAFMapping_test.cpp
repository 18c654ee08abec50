/*
 * Tests the text enumerations of the legacy feedback format, and mapLegacyNAFDefinition, which
 * turns a decoded API definition into typed legacy options. expectRawValues walks a table of case
 * and raw-text pairs through toRaw and each enumeration's FromRaw function, probing near misses.
 * checkoutDefinition decodes the shared checkout document, optionally edited as JSON first, and
 * mappedQuestion reaches one question in such a document. The mapping tests cover the full
 * checkout form, empty and repeated shapes, and which unmatched text names the error when several
 * are wrong.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrivateSide/Legacy/LegacyNAFMapping.hpp"
#include "support/LegacyFormsTestSupport.hpp"

using namespace tvm;
using Json = nlohmann::json;

namespace {

// One row of an enumeration table: a case and the exact text the service uses for it.
template <typename Enum>
struct RawCase {
    Enum value;
    std::string_view raw;
};

// Every case reads back from exactly its text, and no near miss reads as anything.
template <typename Enum, typename FromRaw>
void expectRawValues(const std::vector<RawCase<Enum>>& table, FromRaw fromRaw) {
    for (const auto& [value, raw] : table) {
        SCOPED_TRACE(std::string(raw));
        // Both directions are checked, so a table row fails if either toRaw or the FromRaw
        // function disagrees with it.
        EXPECT_EQ(toRaw(value), raw);
        EXPECT_EQ(fromRaw(raw), std::optional<Enum>(value));
        std::string upper(raw);
        // The cast to unsigned char keeps std::toupper defined for bytes above 127.
        for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // The upper-case probe is skipped when the text is already upper case, as
        // "BACKWARD_COMPATIBILITY_STUB" is, because there the probe would be the valid text
        // itself.
        if (upper != raw) {
            EXPECT_EQ(fromRaw(upper), std::nullopt);
        }
        EXPECT_EQ(fromRaw(std::string(raw) + " "), std::nullopt);
        EXPECT_EQ(fromRaw(" " + std::string(raw)), std::nullopt);
    }
    // The empty text matches no case of any enumeration.
    EXPECT_EQ(fromRaw(""), std::nullopt);
}

// Edits the parsed JSON before decoding, so a test can break one field while keeping the rest of
// the checkout form. A decoding failure records a non-fatal failure and yields a default
// definition.
ApiLegacyNAFDefinition checkoutDefinition(const std::function<void(Json&)>& change = {}) {
    Json document = legacytest::checkoutDocument();
    if (change) change(document);
    auto decoded = legacytest::decode<ApiLegacyNAFDefinitionResponse>(document.dump());
    EXPECT_TRUE(decoded);
    return decoded ? decoded->nativeAppFeedbackDefinition : ApiLegacyNAFDefinition{};
}

// nlohmann's operator[] on a non-const document creates missing keys. For an index past an array's
// end it fills the gap with nulls, so a wrong index edits a new element rather than failing.
Json& mappedQuestion(Json& document, std::size_t index) {
    return document["nativeAppFeedbackDefinition"]["options"]["questions"][index];
}

}  // namespace

TEST(LegacyNAFEnumerations, EachCaseHasExactlyItsRawText) {
    // Step ids join "step_id" with an underscore and name the multiple choice step "multichoice".
    // The near misses at the end of this test rely on these exact spellings.
    expectRawValues<LegacyNAFStepId>({{LegacyNAFStepId::end, "naf-step_id-end"},
                                      {LegacyNAFStepId::initialQuestion, "naf-step_id-initial_question"},
                                      {LegacyNAFStepId::followUpQuestion, "naf-step_id-follow_up_question"},
                                      {LegacyNAFStepId::thankYouMessage, "naf-step_id-thank_you_message"},
                                      {LegacyNAFStepId::multipleChoiceQuestion, "naf-step_id-multichoice"}},
                                     legacyNAFStepIdFromRaw);
    expectRawValues<LegacyNAFQuestionFormat>(
        {{LegacyNAFQuestionFormat::points, "naf-question-format-rate"},
         {LegacyNAFQuestionFormat::thisThat, "naf-question-format-this_that"},
         {LegacyNAFQuestionFormat::openText, "naf-question-format-open_text"},
         {LegacyNAFQuestionFormat::displayText, "naf-question-format-display_text"},
         {LegacyNAFQuestionFormat::multipleChoice, "naf-question-format-multichoice"}},
        legacyNAFQuestionFormatFromRaw);
    expectRawValues<LegacyNAFQuestionStyle>(
        {{LegacyNAFQuestionStyle::thisThat, "naf-question-style-this_that"},
         {LegacyNAFQuestionStyle::thumbs, "naf-question-style-thumbs"},
         {LegacyNAFQuestionStyle::stars, "naf-question-style-stars"},
         {LegacyNAFQuestionStyle::emoji, "naf-question-style-emoji"},
         {LegacyNAFQuestionStyle::multiChoice, "naf-question-style-multichoice"},
         {LegacyNAFQuestionStyle::displayText, "naf-question-style-display_text"},
         {LegacyNAFQuestionStyle::default_, "naf-question-style-default"}},
        legacyNAFQuestionStyleFromRaw);
    expectRawValues<LegacyNAFQuestionAppearanceStyle>(
        {{LegacyNAFQuestionAppearanceStyle::stars, "naf-appearance-style-stars"},
         {LegacyNAFQuestionAppearanceStyle::emojiDefault, "naf-appearance-style-emoji-default"},
         {LegacyNAFQuestionAppearanceStyle::emojiCustom, "naf-appearance-style-emoji-custom"},
         {LegacyNAFQuestionAppearanceStyle::thumbs, "naf-appearance-style-thumbs"},
         {LegacyNAFQuestionAppearanceStyle::thisThat, "naf-appearance-style-this_that"},
         {LegacyNAFQuestionAppearanceStyle::multichoice, "naf-appearance-style-multichoice"},
         {LegacyNAFQuestionAppearanceStyle::openText, "naf-appearance-style-open_text"}},
        legacyNAFQuestionAppearanceStyleFromRaw);
    expectRawValues<LegacyNAFChoiceStyle>(
        {{LegacyNAFChoiceStyle::stars, "naf-choice-style-stars"},
         {LegacyNAFChoiceStyle::emoji, "naf-choice-style-emoji"},
         {LegacyNAFChoiceStyle::thumbs, "naf-choice-style-thumbs"},
         {LegacyNAFChoiceStyle::button, "naf-choice-style-button"},
         {LegacyNAFChoiceStyle::multichoice, "naf-choice-style-multichoice"},
         {LegacyNAFChoiceStyle::backwardCompatibiltyStub, "BACKWARD_COMPATIBILITY_STUB"}},
        legacyNAFChoiceStyleFromRaw);

    // The spellings that look right and are not the service's.
    EXPECT_EQ(legacyNAFStepIdFromRaw("naf-step_id-multiple_choice"), std::nullopt);
    EXPECT_EQ(legacyNAFStepIdFromRaw("naf-step-id-end"), std::nullopt);
    EXPECT_EQ(legacyNAFQuestionFormatFromRaw("naf-question-format-points"), std::nullopt);
    EXPECT_EQ(legacyNAFQuestionAppearanceStyleFromRaw("naf-appearance-style-emoji_default"), std::nullopt);
    EXPECT_EQ(legacyNAFQuestionAppearanceStyleFromRaw("naf-appearance-style-this-that"), std::nullopt);
    EXPECT_EQ(legacyNAFChoiceStyleFromRaw("backward_compatibility_stub"), std::nullopt);
}

TEST(LegacyNAFMapping, ACheckoutFormMapsEveryTextAndKeepsEverythingElse) {
    const auto mapped = mapLegacyNAFDefinition(checkoutDefinition());
    // On failure, the mapping error's description is printed with the assertion.
    ASSERT_TRUE(mapped) << mapped.error().description();
    EXPECT_EQ(mapped->nativeAppFeedbackId, "LNAF_checkout");
    const auto& options = mapped->options;
    EXPECT_EQ(options.submitButtonAppearance,
              (LegacyNAFSurveySubmitButtonAppearance{"#FFFFFF", "#1D4ED8", "Submit"}));
    EXPECT_EQ(options.surveyVersionId, "SV_checkout_v3");
    EXPECT_EQ(options.surveyId, "SV_checkout");
    ASSERT_EQ(options.questions.size(), 4u);

    const auto& rating = options.questions[0];
    EXPECT_EQ(rating.surveyQuestionId, "QID1");
    EXPECT_EQ(rating.currentStepId, LegacyNAFStepId::initialQuestion);
    EXPECT_EQ(rating.questionText, "How was your checkout?");
    EXPECT_EQ(rating.questionFormat, LegacyNAFQuestionFormat::points);
    EXPECT_EQ(rating.questionStyle, LegacyNAFQuestionStyle::stars);
    EXPECT_EQ(rating.questionAppearance.appearanceStyle, LegacyNAFQuestionAppearanceStyle::stars);
    EXPECT_EQ(rating.questionAppearance.starsColor, "#F59E0B");
    // The mapping keeps the appearance colours as sent, including the thumb colour that the dialog
    // conversion later drops, while emojiFillColor comes out nullopt.
    EXPECT_EQ(rating.questionAppearance.thumbUpFillColor, "#00FF00");
    EXPECT_EQ(rating.questionAppearance.emojiFillColor, std::nullopt);
    std::vector<LegacyNAFStepId> next;
    // Next steps are collected in choice order, so the check pins both the values and their order.
    for (const auto& choice : rating.questionChoices) next.push_back(choice.nextStepId);
    EXPECT_EQ(next, (std::vector<LegacyNAFStepId>{LegacyNAFStepId::multipleChoiceQuestion,
                                                  LegacyNAFStepId::multipleChoiceQuestion,
                                                  LegacyNAFStepId::followUpQuestion,
                                                  LegacyNAFStepId::thankYouMessage, LegacyNAFStepId::end}));

    const auto& followUp = options.questions[1];
    EXPECT_EQ(followUp.questionStyle, LegacyNAFQuestionStyle::default_);
    ASSERT_EQ(followUp.questionChoices.size(), 1u);
    // The follow-up question's only choice carries the compatibility stub style, read from its
    // upper-case text.
    EXPECT_EQ(followUp.questionChoices[0].choiceStyle, LegacyNAFChoiceStyle::backwardCompatibiltyStub);

    // Inactive choices stay, with their flags as sent.
    EXPECT_EQ(options.questions[2].questionChoices[1],
              (LegacyNAFQuestionChoice{"2", "Payment failed", LegacyNAFChoiceStyle::multichoice, true,
                                       LegacyNAFStepId::thankYouMessage, false}));
    EXPECT_EQ(options.questions[2].questionChoices[2].postResponse, false);
    EXPECT_TRUE(options.questions[3].questionChoices.empty());
    EXPECT_EQ(options.questions[3].questionAppearance.appearanceStyle,
              LegacyNAFQuestionAppearanceStyle::emojiDefault);

    // Localizations are keyed exactly as sent, and the inactive FR entry is still present.
    ASSERT_EQ(options.localizations.size(), 2u);
    EXPECT_EQ(options.localizations.at("de-DE"),
              (LegacyNAFLocalization{true, "Wie war Ihr Bezahlvorgang?", "Ja", "Nein",
                                     "Was können wir besser machen?", "Was ging schief?", "Zu langsam",
                                     "Zahlung fehlgeschlagen", "", "", "", "", "Etwas anderes", "Senden",
                                     "Vielen Dank!"}));
    EXPECT_FALSE(options.localizations.at("FR").isActive);
    // Keys are not case-folded, so "FR" is found and "fr" is not.
    EXPECT_FALSE(options.localizations.contains("fr"));
}

TEST(LegacyNAFMapping, EdgeShapesMapAsTheyStand) {
    // No questions, no localizations.
    auto empty = mapLegacyNAFDefinition(checkoutDefinition([](Json& d) {
        d["nativeAppFeedbackDefinition"]["options"]["questions"] = Json::array();
        d["nativeAppFeedbackDefinition"]["options"]["localizations"] = Json::object();
    }));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->options.questions.empty());
    EXPECT_TRUE(empty->options.localizations.empty());

    // Any step id on any question, repeated ones included.
    auto repeated = mapLegacyNAFDefinition(checkoutDefinition([](Json& d) {
        // Two questions sharing the end step are accepted, so the mapping does not require step
        // ids to be unique.
        mappedQuestion(d, 0)["currentStepId"] = "naf-step_id-end";
        mappedQuestion(d, 1)["currentStepId"] = "naf-step_id-end";
    }));
    ASSERT_TRUE(repeated);
    EXPECT_EQ(repeated->options.questions[0].currentStepId, LegacyNAFStepId::end);
    EXPECT_EQ(repeated->options.questions[1].currentStepId, LegacyNAFStepId::end);
    // Fields that were not edited keep their checkout values; only the step ids changed.
    EXPECT_EQ(repeated->options.questions[0].questionFormat, LegacyNAFQuestionFormat::points);
}

TEST(LegacyNAFMapping, TheFirstUnmatchedTextInReadingOrderNamesTheError) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        const char* type;
        const char* field;
    };
    // Together the cases pin the reading order. Questions are read in order; within a question,
    // its step id comes first, then its format, then its choices; within a choice, its style comes
    // before its next step.
    const std::vector<Case> cases{
        {"multiple_choice step id",
         [](Json& d) { mappedQuestion(d, 2)["currentStepId"] = "naf-step_id-multiple_choice"; },
         "LegacyNAFStepId", "naf-step_id-multiple_choice"},
        {"points format",
         [](Json& d) { mappedQuestion(d, 0)["questionFormat"] = "naf-question-format-points"; },
         "LegacyNAFQuestionFormat", "naf-question-format-points"},
        {"end step in upper case", [](Json& d) { mappedQuestion(d, 3)["currentStepId"] = "NAF-STEP_ID-END"; },
         "LegacyNAFStepId", "NAF-STEP_ID-END"},
        {"end step with a trailing blank",
         [](Json& d) { mappedQuestion(d, 0)["questionChoices"][4]["nextStepId"] = "naf-step_id-end "; },
         "LegacyNAFStepId", "naf-step_id-end "},
        {"question style", [](Json& d) { mappedQuestion(d, 1)["questionStyle"] = "naf-question-style-text"; },
         "LegacyNAFQuestionStyle", "naf-question-style-text"},
        {"appearance style",
         [](Json& d) {
             mappedQuestion(d, 3)["questionAppearance"]["appearanceStyle"] =
                 "naf-appearance-style-emoji_default";
         },
         "LegacyNAFQuestionAppearanceStyle", "naf-appearance-style-emoji_default"},
        {"empty choice style",
         [](Json& d) { mappedQuestion(d, 2)["questionChoices"][0]["choiceStyle"] = ""; },
         "LegacyNAFChoiceStyle", ""},
        {"step id before format in one question",
         [](Json& d) {
             // "open_text" lacks the "naf-question-format-" prefix and is unmatched too, but the
             // step id "abc" is read first in the question and names the error.
             mappedQuestion(d, 1)["questionFormat"] = "open_text";
             mappedQuestion(d, 1)["currentStepId"] = "abc";
         },
         "LegacyNAFStepId", "abc"},
        {"format before the choices of one question",
         [](Json& d) {
             // The first choice's style and the format are both wrong, and the format comes before
             // any choice of the same question.
             mappedQuestion(d, 0)["questionChoices"][0]["choiceStyle"] = "star";
             mappedQuestion(d, 0)["questionFormat"] = "rate";
         },
         "LegacyNAFQuestionFormat", "rate"},
        {"a choice's style before its next step",
         [](Json& d) {
             // Within one choice the style is read before the next step, so "star" is reported.
             mappedQuestion(d, 0)["questionChoices"][1]["nextStepId"] = "next";
             mappedQuestion(d, 0)["questionChoices"][1]["choiceStyle"] = "star";
         },
         "LegacyNAFChoiceStyle", "star"},
        {"an earlier choice's next step before a later choice's style",
         [](Json& d) {
             // Here choice 1's next step precedes choice 2's style, so the step text "next" is
             // reported.
             mappedQuestion(d, 0)["questionChoices"][1]["nextStepId"] = "next";
             mappedQuestion(d, 0)["questionChoices"][2]["choiceStyle"] = "star";
         },
         "LegacyNAFStepId", "next"},
        {"an earlier question's choice before a later question's format",
         [](Json& d) {
             // Question 0's fourth choice is read before question 1's format, so the choice style
             // names the error.
             mappedQuestion(d, 0)["questionChoices"][3]["choiceStyle"] = "naf-choice-style-star";
             mappedQuestion(d, 1)["questionFormat"] = "naf-question-format-text";
         },
         "LegacyNAFChoiceStyle", "naf-choice-style-star"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mapped = mapLegacyNAFDefinition(checkoutDefinition(c.change));
        ASSERT_FALSE(mapped);
        // Both the structured error and its description are compared, in the form "Missing field
        // <field> in <type> type.", for example "Missing field star in LegacyNAFChoiceStyle
        // type.".
        EXPECT_EQ(mapped.error(), MappingError::missingField(c.type, c.field));
        EXPECT_EQ(mapped.error().description(),
                  std::string("Missing field ") + c.field + " in " + c.type + " type.");
    }
    // A step id that resembles no real one gives the same message shape, naming the text as sent.
    const auto abc = mapLegacyNAFDefinition(
        checkoutDefinition([](Json& d) { mappedQuestion(d, 0)["currentStepId"] = "abc"; }));
    ASSERT_FALSE(abc);
    EXPECT_EQ(abc.error().description(), "Missing field abc in LegacyNAFStepId type.");
}
