/*
 * Checks how LegacyDisplayManager turns mapped legacy feedback options into the embedded-feedback
 * dialog's options. A table-driven test builds one-question forms with questionWith, converts each
 * one alone and compares every step, format, style, appearance and choice case with its dialog
 * text. A second test decodes and maps the shared checkout reply through checkoutOptions, then
 * checks the whole converted form, translations included. The last test converts a form with no
 * questions or localizations, and also calls the translation builder directly with an empty map.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Legacy/LegacyDisplayManager.hpp"
#include "PrivateSide/Legacy/LegacyNAFMapping.hpp"
#include "support/LegacyFormsTestSupport.hpp"

using namespace tvm;

namespace {

// Decodes the shared checkout reply and maps it. If either step fails, it records a non-fatal
// failure and returns default options, so the calling test goes on and fails at its own size
// checks instead of dereferencing an empty result.
LegacyNAFOptions checkoutOptions() {
    const auto decoded = legacytest::decode<ApiLegacyNAFDefinitionResponse>(legacytest::checkoutReply());
    EXPECT_TRUE(decoded);
    if (!decoded) return {};
    auto mapped = mapLegacyNAFDefinition(decoded->nativeAppFeedbackDefinition);
    EXPECT_TRUE(mapped);
    return mapped ? mapped->options : LegacyNAFOptions{};
}

/// One question of `style`, `format` and `step`, with one choice for each of `choices`.
LegacyNAFSurveyQuestion questionWith(
    LegacyNAFStepId step, LegacyNAFQuestionFormat format, LegacyNAFQuestionStyle style,
    LegacyNAFQuestionAppearanceStyle appearance,
    std::vector<std::pair<LegacyNAFChoiceStyle, LegacyNAFStepId>> choices = {}) {
    // Only the passed step, format, styles and choices vary. The id, text and text colour are the
    // same for every built question, so any difference in the converted output comes from the
    // parameters under test.
    LegacyNAFSurveyQuestion question;
    question.surveyQuestionId = "Q";
    question.currentStepId = step;
    question.questionText = "?";
    question.questionFormat = format;
    question.questionStyle = style;
    question.questionAppearance.questionTextColor = "#000000";
    question.questionAppearance.appearanceStyle = appearance;
    for (const auto& [choiceStyle, next] : choices) {
        // The last flag is the choice's active flag, so every built choice is active, and all of
        // them share the id "C".
        question.questionChoices.push_back(
            LegacyNAFQuestionChoice{"C", "label", choiceStyle, false, next, true});
    }
    return question;
}

}  // namespace

TEST(LegacyDisplayManager, EachLegacyCaseBecomesItsDialogText) {
    const LegacyDisplayManager manager;
    // Wraps one question in otherwise default options and returns the first converted question.
    // at(0) throws if the conversion dropped the question, which fails the test instead of reading
    // past the end.
    const auto convert = [&manager](LegacyNAFSurveyQuestion question) {
        LegacyNAFOptions options;
        options.questions.push_back(std::move(question));
        return manager.makeEmbeddedFeedbackOptions(options).questions.at(0);
    };
    using Step = LegacyNAFStepId;
    using Format = LegacyNAFQuestionFormat;
    using Style = LegacyNAFQuestionStyle;
    using Appearance = LegacyNAFQuestionAppearanceStyle;
    using Choice = LegacyNAFChoiceStyle;

    // Step ids, as a question's QID and as a choice's NextAction.
    const std::vector<std::pair<Step, std::string>> steps{
        {Step::end, "End"},
        {Step::initialQuestion, "embedded-feedback-question-id-initial-question"},
        {Step::followUpQuestion, "embedded-feedback-question-id-follow-up-question"},
        {Step::thankYouMessage, "embedded-feedback-question-id-thank-you-message"},
        {Step::multipleChoiceQuestion, "embedded-feedback-question-id-multiple-choice-question"},
    };
    // Each step is used both as the question's current step and as its one choice's next step, so
    // a single pass checks that qid and nextAction share one mapping. Step::end, for example,
    // gives "End" for both, while every other step gets its prefixed id.
    for (const auto& [step, text] : steps) {
        SCOPED_TRACE(text);
        const auto question = convert(
            questionWith(step, Format::points, Style::stars, Appearance::stars, {{Choice::stars, step}}));
        EXPECT_EQ(question.qid, text);
        // choices is optional here. It is dereferenced because a question built with one choice is
        // expected to convert with its list present.
        EXPECT_EQ(question.choices->at(0).nextAction, text);
    }

    // The format texts keep the legacy names, except thisThat, which becomes the yes-no format.
    const std::vector<std::pair<Format, std::string>> formats{
        {Format::points, "embedded-feedback-question-format-points"},
        {Format::thisThat, "embedded-feedback-question-format-yes-no"},
        {Format::openText, "embedded-feedback-question-format-open-text"},
        {Format::displayText, "embedded-feedback-question-format-display-text"},
        {Format::multipleChoice, "embedded-feedback-question-format-multiple-choice"},
    };
    for (const auto& [format, text] : formats) {
        SCOPED_TRACE(text);
        EXPECT_EQ(convert(questionWith(Step::end, format, Style::stars, Appearance::stars)).format, text);
    }

    // Only the first four styles map to question-style texts. multiChoice takes the custom emoji
    // style, and displayText and default_ both fall to the default emoji style, so two legacy
    // values share one text.
    const std::vector<std::pair<Style, std::string>> styles{
        {Style::thisThat, "embedded-feedback-question-style-yes-no"},
        {Style::thumbs, "embedded-feedback-question-style-thumbs"},
        {Style::stars, "embedded-feedback-question-style-stars"},
        {Style::emoji, "embedded-feedback-question-style-emoji"},
        {Style::multiChoice, "embedded-feedback-emoji-style-custom"},
        {Style::displayText, "embedded-feedback-emoji-style-default"},
        {Style::default_, "embedded-feedback-emoji-style-default"},
    };
    for (const auto& [style, text] : styles) {
        SCOPED_TRACE(text);
        EXPECT_EQ(convert(questionWith(Step::end, Format::points, style, Appearance::stars)).style, text);
    }

    const std::vector<std::pair<Appearance, std::string>> appearances{
        {Appearance::stars, "embedded-feedback-question-style-stars"},
        {Appearance::emojiDefault, "embedded-feedback-emoji-style-default"},
        {Appearance::emojiCustom, "embedded-feedback-emoji-style-custom"},
        {Appearance::thumbs, "embedded-feedback-question-style-thumbs"},
        {Appearance::thisThat, "embedded-feedback-question-style-yes-no"},
        {Appearance::multichoice, "embedded-feedback-emoji-style-custom"},
        {Appearance::openText, "embedded-feedback-emoji-style-default"},
    };
    // The static helper and the style inside a converted question's appearance are checked against
    // one table, so the conversion must give exactly what the helper gives. multichoice, for
    // instance, comes out as the custom emoji style both ways.
    for (const auto& [appearance, text] : appearances) {
        SCOPED_TRACE(text);
        EXPECT_EQ(LegacyDisplayManager::embeddedFeedbackAppearanceStyle(appearance), text);
        EXPECT_EQ(convert(questionWith(Step::end, Format::points, Style::stars, appearance)).appearance.style,
                  text);
    }

    // Choice types are plain capitalised names, not prefixed ids, and the compatibility stub style
    // becomes "TextArea".
    const std::vector<std::pair<Choice, std::string>> choiceTypes{
        {Choice::stars, "Stars"},
        {Choice::emoji, "Emoji"},
        {Choice::thumbs, "Thumbs"},
        {Choice::button, "Button"},
        {Choice::multichoice, "MultipleChoice"},
        {Choice::backwardCompatibiltyStub, "TextArea"},
    };
    for (const auto& [choice, text] : choiceTypes) {
        SCOPED_TRACE(text);
        const auto question = convert(
            questionWith(Step::end, Format::points, Style::stars, Appearance::stars, {{choice, Step::end}}));
        EXPECT_EQ(question.choices->at(0).type, text);
    }
}

TEST(LegacyDisplayManager, TheCheckoutFormBecomesTheDialogsOptions) {
    const auto legacy = checkoutOptions();
    const auto options = LegacyDisplayManager().makeEmbeddedFeedbackOptions(legacy);

    EXPECT_EQ(options.submitButtonAppearance,
              (EmbeddedFeedbackSubmitButtonAppearance{"#FFFFFF", "#1D4ED8", "Submit"}));
    EXPECT_EQ(options.surveyVersionId, "SV_checkout_v3");
    EXPECT_FALSE(options.themeOverriddenThroughSdk);
    // This is asserted rather than expected, so the indexing of the four questions below never
    // runs on a shorter list.
    ASSERT_EQ(options.questions.size(), 4u);

    const auto& rating = options.questions[0];
    EXPECT_EQ(rating.surveyQuestionId, "QID1");
    EXPECT_EQ(rating.questionText, "How was your checkout?");
    // Only the dialog's own colours come along; the thumb colour of the legacy appearance does not.
    EXPECT_EQ(rating.appearance, (EmbeddedFeedbackQuestionAppearance{
                                     .questionTextColor = "#111827",
                                     .radioButtonFillColor = std::nullopt,
                                     .style = "embedded-feedback-question-style-stars",
                                     .buttonBorderColor = std::nullopt,
                                     .buttonFillColor = std::nullopt,
                                     .buttonTextColor = std::nullopt,
                                     .starsColor = "#F59E0B",
                                     .borderColor = "#D1D5DB",
                                     .fillColor = "#FFFFFF",
                                 }));
    ASSERT_TRUE(rating.choices);
    ASSERT_EQ(rating.choices->size(), 5u);
    // The fifth choice leads to the end step, so its next action is the plain "End" text. The
    // fourth, checked next, leads to the thank-you step and gets its prefixed id.
    EXPECT_EQ(rating.choices->at(4),
              (EmbeddedFeedbackQuestionChoice{"5", "5 stars", "Stars", true, "End", true}));
    EXPECT_EQ(rating.choices->at(3).nextAction, "embedded-feedback-question-id-thank-you-message");

    const auto& multipleChoice = options.questions[2];
    EXPECT_EQ(multipleChoice.appearance.radioButtonFillColor, "#1D4ED8");
    ASSERT_TRUE(multipleChoice.choices);
    // The inactive choice is kept; the screens decide what to offer.
    EXPECT_EQ(multipleChoice.choices->at(1),
              (EmbeddedFeedbackQuestionChoice{"2", "Payment failed", "MultipleChoice", true,
                                              "embedded-feedback-question-id-thank-you-message", false}));
    // A question without choices still has its (empty) list.
    ASSERT_TRUE(options.questions[3].choices);
    EXPECT_TRUE(options.questions[3].choices->empty());

    ASSERT_TRUE(options.translations);
    // Translations are keyed by the locale texts as sent, so "de-DE" and the upper-case "FR" are
    // looked up exactly.
    ASSERT_EQ(options.translations->size(), 2u);
    const auto& german = options.translations->at("de-DE");
    // Choice texts 3 to 6 are empty in the legacy localization and come through as empty strings.
    // version and multipleChoiceOther, which the legacy localization does not carry, are nullopt.
    EXPECT_EQ(german, (EmbeddedFeedbackTranslation{
                          .a = true,
                          .version = std::nullopt,
                          .mainQuestionText = "Wie war Ihr Bezahlvorgang?",
                          .yesButtonText = "Ja",
                          .noButtonText = "Nein",
                          .thankYouMessage = "Vielen Dank!",
                          .submitButtonText = "Senden",
                          .followUpQuestionText = "Was können wir besser machen?",
                          .multipleChoiceQuestionText = "Was ging schief?",
                          .multipleChoiceOtherText = "Etwas anderes",
                          .multipleChoiceOther = std::nullopt,
                          .multipleChoiceChoicesText1 = "Zu langsam",
                          .multipleChoiceChoicesText2 = "Zahlung fehlgeschlagen",
                          .multipleChoiceChoicesText3 = "",
                          .multipleChoiceChoicesText4 = "",
                          .multipleChoiceChoicesText5 = "",
                          .multipleChoiceChoicesText6 = "",
                      }));
    // Inactive, still present under its key, its empty texts present as empty texts.
    const auto& french = options.translations->at("FR");
    EXPECT_FALSE(french.a);
    EXPECT_EQ(french.followUpQuestionText, "");
    // The legacy localization carries only six choice texts, so the seventh slot stays nullopt
    // whether the others are filled or empty.
    EXPECT_EQ(french.multipleChoiceChoicesText7, std::nullopt);
}

TEST(LegacyDisplayManager, AFormWithoutQuestionsOrLocalizationsKeepsItsButtonAndVersionAndHasNoTranslations) {
    LegacyNAFOptions legacy;
    legacy.submitButtonAppearance = {"#111111", "#222222", "Go"};
    legacy.surveyVersionId = "SVV_9";
    // The expected options below hold no survey id. Of the two ids, only surveyVersionId "SVV_9"
    // carries through.
    legacy.surveyId = "SV_9";
    const LegacyDisplayManager manager;
    const auto options = manager.makeEmbeddedFeedbackOptions(legacy);
    // With no localizations, translations is nullopt rather than an empty map, and the button
    // appearance is copied field for field.
    EXPECT_EQ(options, (EmbeddedFeedbackOptions{
                           .submitButtonAppearance = {"#111111", "#222222", "Go"},
                           .questions = {},
                           .translations = std::nullopt,
                           .surveyVersionId = "SVV_9",
                           .themeOverriddenThroughSdk = false,
                       }));
    // Calling the translation builder directly on an empty map gives the same nullopt.
    EXPECT_EQ(manager.makeEmbeddedFeedbackTranslations({}), std::nullopt);
}
