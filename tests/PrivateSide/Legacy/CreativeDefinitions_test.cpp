/*
 * Tests the three legacy creative definitions and the helpers around them: creative type raw
 * values and display names, translation lookups and their fallback rule, choice label keys, and
 * JSON decoding of embedded feedback, pop-over and notification documents. Each decode test has
 * one builder for a valid document. Its failure cases copy that document, apply one change, and
 * expect decoding to fail. fullTranslation fills every text with a value that reflects its key, so
 * the result of a lookup shows which member was read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Legacy/EmbeddedFeedbackCreativeDefinition.hpp"
#include "PrivateSide/Legacy/NotificationCreativeDefinition.hpp"
#include "PrivateSide/Legacy/PopOverCreativeDefinition.hpp"
#include "support/LegacyFormsTestSupport.hpp"

using namespace tvm;
using legacytest::decode;
using Json = nlohmann::json;

namespace {

/// A translation with every text named after its key.
EmbeddedFeedbackTranslation fullTranslation(bool active = true) {
    // `a` takes the `active` argument. With it false, translatedText ignores the translation, as
    // the "fr" case shows.
    return EmbeddedFeedbackTranslation{
        .a = active,
        .version = "v2",
        .mainQuestionText = "main",
        .yesButtonText = "yes",
        .noButtonText = "no",
        .thankYouMessage = "thanks",
        .submitButtonText = "submit",
        .followUpQuestionText = "follow-up",
        .multipleChoiceQuestionText = "multiple",
        .multipleChoiceOtherText = "other text",
        .multipleChoiceOther = "other box",
        .multipleChoiceChoicesText1 = "c1",
        .multipleChoiceChoicesText2 = "c2",
        .multipleChoiceChoicesText3 = "c3",
        .multipleChoiceChoicesText4 = "c4",
        .multipleChoiceChoicesText5 = "c5",
        .multipleChoiceChoicesText6 = "c6",
        .multipleChoiceChoicesText7 = "c7",
        .multipleChoiceChoicesText8 = "c8",
        .multipleChoiceChoicesText9 = "c9",
        .multipleChoiceChoicesText10 = "c10",
    };
}

// The document holds an unknown "Extra" member, a null StarsColor, a translation with only two
// texts, and a second question without Choices. The JSON order of the choice's members differs
// from the aggregate order used in the expected value.
Json embeddedDocument() {
    return Json::parse(R"({"CreativeDefinition":{"CreativeID":"LNAF_1","Extra":1,"Options":{
        "SubmitButtonAppearance":{"ButtonTextColor":"#FFFFFF","ButtonFillColor":"#000000","ButtonText":"Send"},
        "Questions":[{"QID":"embedded-feedback-question-id-initial-question",
                      "Format":"embedded-feedback-question-format-points",
                      "Appearance":{"QuestionTextColor":"#111111","StarsColor":null},
                      "Choices":[{"CId":"1","Type":"Stars","Active":true,"PostResponse":false,"NextAction":"End"}]},
                     {"QID":"End","Format":"embedded-feedback-question-format-display-text",
                      "Appearance":{"QuestionTextColor":"#111111"},"QuestionText":"Thanks"}],
        "Translations":{"de":{"A":true,"MainQuestionText":"Wie?","MultipleChoiceChoicesText_10":"zehn"}},
        "SurveyVersionId":"SVV_1"}}})");
}

// Every optional member is present, so the sparse variant can remove them. Size and ContentSpacing
// are text, while Number and both BorderRadius values are numbers.
Json popOverDocument() {
    return Json::parse(R"({"CreativeDefinition":{"CreativeID":"PO_1","Options":{
        "Title":{"Text":"Hi","Color":"#000000","Size":"18","Alignment":"center","Bold":true},
        "Description":{"Text":"Rate us","Color":"#333333","Size":"14","Alignment":"left","Bold":false},
        "Buttons":{"Number":2,"ButtonStyle":"filled","LinkColor":"#0000FF","LinkAlignment":"center",
                   "BorderRadius":6,"ButtonAlignment":"horizontal",
                   "ButtonOne":{"Text":"Yes","Color":"#FFFFFF","BackgroundColor":"#0000FF","Action":"survey"},
                   "ButtonTwo":{"Text":"No","Color":"#000000","BackgroundColor":"#EEEEEE","BorderColor":"#CCCCCC",
                                "Action":"close"},
                   "CloseButtonColor":"#999999"},
        "SizeAndStyle":{"ContentSpacing":"8","InterceptColor":"#FFFFFF","BorderRadius":12,"DropShadow":"soft",
                        "BackgroundScreen":"medium"},
        "ThemeOverriddenThroughSdk":true}}})");
}

// There is no CreativeID, and Delay is the number 30.
Json notificationDocument() {
    return Json::parse(
        R"({"CreativeDefinition":{"Options":{"Notification":{"Title":"T","Description":"D","Delay":30}}}})");
}

}  // namespace

// The raw integers 0, 1 and 2 map to the three types. Any other value, negatives included, gives
// nullopt.
TEST(CreativeType, RawValuesAndDisplayNames) {
    EXPECT_EQ(creativeTypeFromRaw(0), CreativeType::notification);
    EXPECT_EQ(creativeTypeFromRaw(1), CreativeType::popOver);
    EXPECT_EQ(creativeTypeFromRaw(2), CreativeType::embeddedFeedback);
    EXPECT_EQ(creativeTypeFromRaw(3), std::nullopt);
    EXPECT_EQ(creativeTypeFromRaw(-1), std::nullopt);
    EXPECT_EQ(toRaw(CreativeType::embeddedFeedback), 2);
    EXPECT_EQ(displayName(CreativeType::notification), "MobileNotification");
    EXPECT_EQ(displayName(CreativeType::popOver), "MobilePopOver");
    EXPECT_EQ(displayName(CreativeType::embeddedFeedback), "MobileEmbeddedFeedback");
    EXPECT_EQ(CreativeDefinition::CreativeKeys::creativeDefinition, "CreativeDefinition");
    EXPECT_EQ(CreativeDefinition::CreativeDefinitionKeys::creativeID, "CreativeID");
    EXPECT_EQ(CreativeDefinition::CreativeDefinitionKeys::options, "Options");
}

// getText answers 19 keys: the nine named texts and choices 1 to 10. A match must be exact in
// case, spacing and underscore, and any other key, including "A" and "Version", gives empty text.
TEST(EmbeddedFeedbackTranslation, GetTextAnswersOnlyItsNineteenKeysExactly) {
    const auto translation = fullTranslation();
    const std::vector<std::pair<std::string, std::string>> named{
        {"MainQuestionText", "main"},
        {"YesButtonText", "yes"},
        {"NoButtonText", "no"},
        {"ThankYouMessage", "thanks"},
        {"SubmitButtonText", "submit"},
        {"FollowUpQuestionText", "follow-up"},
        {"MultipleChoiceQuestionText", "multiple"},
        {"MultipleChoiceOtherText", "other text"},
        {"MultipleChoiceOther", "other box"},
        {"MultipleChoiceChoicesText_1", "c1"},
        {"MultipleChoiceChoicesText_5", "c5"},
        {"MultipleChoiceChoicesText_9", "c9"},
        {"MultipleChoiceChoicesText_10", "c10"},
        // Keys outside the list, and near misses.
        {"A", ""},
        {"Version", ""},
        {"MultipleChoiceChoicesText_11", ""},
        {"MultipleChoiceChoicesText_0", ""},
        {"MultipleChoiceChoicesText1", ""},
        {"mainQuestionText", ""},
        {"MainQuestionText ", ""},
        {"", ""},
    };
    for (const auto& [key, text] : named) {
        SCOPED_TRACE(key);
        EXPECT_EQ(translation.getText(key), text);
    }
    // A text without value is the empty text.
    EXPECT_EQ(EmbeddedFeedbackTranslation{.a = true}.getText("MainQuestionText"), "");
}

// translatedText returns the default in several cases: translations are absent or empty, no entry
// matches the language exactly (no case folding or region stripping), the translation is inactive,
// the text is empty or unset, or getText does not answer the key.
TEST(EmbeddedFeedbackTranslation, TheTranslatedTextRuleFallsBackToTheDefault) {
    // The "it" translation keeps every text but two: one is empty and one is unset, so its other
    // texts still translate.
    EmbeddedFeedbackTranslation emptyTexts = fullTranslation();
    emptyTexts.mainQuestionText = "";
    emptyTexts.yesButtonText = std::nullopt;
    const std::map<std::string, EmbeddedFeedbackTranslation> translations{
        {"de", fullTranslation()}, {"fr", fullTranslation(false)}, {"it", emptyTexts}};

    struct Case {
        const char* name;
        std::optional<std::map<std::string, EmbeddedFeedbackTranslation>> translations;
        const char* language;
        const char* key;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"translated", translations, "de", "MainQuestionText", "main"},
        {"no translations", std::nullopt, "de", "MainQuestionText", "default"},
        {"empty translations", std::map<std::string, EmbeddedFeedbackTranslation>{}, "de", "MainQuestionText",
         "default"},
        {"unknown language", translations, "es", "MainQuestionText", "default"},
        {"language in another letter case", translations, "DE", "MainQuestionText", "default"},
        {"language with a region", translations, "de-DE", "MainQuestionText", "default"},
        {"inactive translation with texts", translations, "fr", "ThankYouMessage", "default"},
        {"empty text", translations, "it", "MainQuestionText", "default"},
        {"text without value", translations, "it", "YesButtonText", "default"},
        {"another text of the same translation", translations, "it", "NoButtonText", "no"},
        {"key outside the list", translations, "de", "Version", "default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the translations are set, so each case varies the lookup and nothing else.
        EmbeddedFeedbackOptions options;
        options.translations = c.translations;
        EXPECT_EQ(translatedText(options, c.language, c.key, "default"), c.expected);
    }
}

// Positions 1 to 10 map to keys the translation answers with c1 to c10. Position 11 gives a key it
// does not answer, so the choice's display text is used instead.
TEST(EmbeddedFeedbackTranslation, OnlyTheFirstTenOfferedChoicesGetTranslatedLabels) {
    EmbeddedFeedbackOptions options;
    options.translations = std::map<std::string, EmbeddedFeedbackTranslation>{{"de", fullTranslation()}};
    std::vector<std::string> labels;
    for (std::size_t position = 1; position <= 11; ++position) {
        // The choice id equals the position here, but only the position passed to
        // multipleChoiceLabelKey selects the label.
        const EmbeddedFeedbackQuestionChoice choice{.cId = std::to_string(position), .display = "display"};
        labels.push_back(translatedText(options, "de", multipleChoiceLabelKey(choice, position), "display"));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10",
                                                "display"}));
    // The other answer takes its own text, wherever it stands.
    const EmbeddedFeedbackQuestionChoice other{.cId = "Other", .display = "Something else"};
    // A choice with id "Other" maps to MultipleChoiceOtherText at any position, including 12,
    // beyond the numbered range.
    EXPECT_EQ(multipleChoiceLabelKey(other, 3), "MultipleChoiceOtherText");
    EXPECT_EQ(translatedText(options, "de", multipleChoiceLabelKey(other, 12), "Something else"),
              "other text");
}

// The creative is built directly, with the survey version passed both in the options and as its
// own argument. Setting the type through a CreativeProtocol pointer changes what the derived
// object reports, so the type is held as state.
TEST(EmbeddedFeedbackCreativeDefinition, BuiltInMemoryItIsAnEmbeddedFeedbackCreative) {
    EmbeddedFeedbackOptions options;
    options.surveyVersionId = "SVV_1";
    const auto creative =
        std::make_shared<EmbeddedFeedbackCreativeDefinition>(options, "LNAF_1", options.surveyVersionId);
    EXPECT_EQ(creative->creativeType(), CreativeType::embeddedFeedback);
    EXPECT_EQ(creative->creativeID, "LNAF_1");
    EXPECT_EQ(creative->surveyVersionId, "SVV_1");
    EXPECT_EQ(creative->options, options);
    const std::shared_ptr<CreativeProtocol> asProtocol = creative;
    asProtocol->setCreativeType(CreativeType::popOver);
    EXPECT_EQ(creative->creativeType(), CreativeType::popOver);
}

TEST(EmbeddedFeedbackCreativeDefinition, DecodesItsDocumentAndFailsOnAMissingRequiredMember) {
    const auto decoded =
        decode<std::shared_ptr<EmbeddedFeedbackCreativeDefinition>>(embeddedDocument().dump());
    ASSERT_TRUE(decoded);
    const auto& creative = **decoded;
    EXPECT_EQ(creative.creativeType(), CreativeType::embeddedFeedback);
    EXPECT_EQ(creative.creativeID, "LNAF_1");
    EXPECT_EQ(creative.surveyVersionId, "SVV_1");
    // SurveyVersionId inside Options fills both the top-level surveyVersionId and the options
    // copy.
    EXPECT_EQ(creative.options.surveyVersionId, "SVV_1");
    // An absent ThemeOverriddenThroughSdk decodes as false.
    EXPECT_FALSE(creative.options.themeOverriddenThroughSdk);
    EXPECT_EQ(creative.options.submitButtonAppearance,
              (EmbeddedFeedbackSubmitButtonAppearance{"#FFFFFF", "#000000", "Send"}));
    ASSERT_EQ(creative.options.questions.size(), 2u);
    const auto& first = creative.options.questions[0];
    EXPECT_EQ(first.qid, "embedded-feedback-question-id-initial-question");
    EXPECT_EQ(first.surveyQuestionId, std::nullopt);
    // A null StarsColor decodes the same as an absent one, leaving only the text colour set.
    EXPECT_EQ(first.appearance, (EmbeddedFeedbackQuestionAppearance{.questionTextColor = "#111111"}));
    EXPECT_EQ(
        first.choices,
        (std::vector<EmbeddedFeedbackQuestionChoice>{{"1", std::nullopt, "Stars", false, "End", true}}));
    // The display-text question has no Choices, which decodes as nullopt rather than as an empty
    // list.
    EXPECT_EQ(creative.options.questions[1].choices, std::nullopt);
    EXPECT_EQ(creative.options.questions[1].questionText, "Thanks");
    ASSERT_TRUE(creative.options.translations);
    const auto& german = creative.options.translations->at("de");
    EXPECT_TRUE(german.a);
    EXPECT_EQ(german.getText("MainQuestionText"), "Wie?");
    EXPECT_EQ(german.getText("MultipleChoiceChoicesText_10"), "zehn");

    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        bool decodes;
        // The optional check runs only for cases that decode, to inspect the result.
        std::function<void(const EmbeddedFeedbackCreativeDefinition&)> check = {};
    };
    const std::vector<Case> cases{
        {"no survey version", [](Json& d) { d["CreativeDefinition"]["Options"].erase("SurveyVersionId"); },
         true,
         [](const EmbeddedFeedbackCreativeDefinition& c) {
             EXPECT_EQ(c.surveyVersionId, std::nullopt);
             // Removing SurveyVersionId empties both copies of it.
             EXPECT_EQ(c.options.surveyVersionId, std::nullopt);
         }},
        {"theme overridden",
         [](Json& d) { d["CreativeDefinition"]["Options"]["ThemeOverriddenThroughSdk"] = true; }, true,
         [](const EmbeddedFeedbackCreativeDefinition& c) {
             EXPECT_TRUE(c.options.themeOverriddenThroughSdk);
         }},
        {"null translations", [](Json& d) { d["CreativeDefinition"]["Options"]["Translations"] = nullptr; },
         true,
         [](const EmbeddedFeedbackCreativeDefinition& c) {
             EXPECT_EQ(c.options.translations, std::nullopt);
         }},
        {"translation without A",
         [](Json& d) { d["CreativeDefinition"]["Options"]["Translations"]["de"].erase("A"); }, false},
        {"question without Format",
         [](Json& d) { d["CreativeDefinition"]["Options"]["Questions"][1].erase("Format"); }, false},
        {"choice without Type",
         [](Json& d) { d["CreativeDefinition"]["Options"]["Questions"][0]["Choices"][0].erase("Type"); },
         false},
        {"null CreativeID", [](Json& d) { d["CreativeDefinition"]["CreativeID"] = nullptr; }, false},
        {"Active as a text",
         [](Json& d) { d["CreativeDefinition"]["Options"]["Questions"][0]["Choices"][0]["Active"] = "true"; },
         false},
        {"no Questions", [](Json& d) { d["CreativeDefinition"]["Options"].erase("Questions"); }, false},
        {"options at the top", [](Json& d) { d = d["CreativeDefinition"]; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json document = embeddedDocument();
        c.change(document);
        const auto result = decode<std::shared_ptr<EmbeddedFeedbackCreativeDefinition>>(document.dump());
        ASSERT_EQ(result.has_value(), c.decodes);
        // The result is dereferenced only after the ASSERT above has confirmed it holds a value.
        if (c.decodes && c.check) c.check(**result);
        if (!c.decodes) {
            EXPECT_EQ(result.error(), ApiError::decodingError());
        }
    }
}

TEST(PopOverCreativeDefinition, DecodesItsDocumentWithOptionalMembersAbsent) {
    const auto decoded = decode<std::shared_ptr<PopOverCreativeDefinition>>(popOverDocument().dump());
    ASSERT_TRUE(decoded);
    const auto& creative = **decoded;
    EXPECT_EQ(creative.creativeType(), CreativeType::popOver);
    EXPECT_EQ(displayName(creative.creativeType()), "MobilePopOver");
    EXPECT_EQ(creative.creativeID, "PO_1");
    EXPECT_EQ(creative.options.title, (PopOverTitle{"Hi", "#000000", "18", "center", true}));
    EXPECT_EQ(creative.options.description, (PopOverDescription{"Rate us", "#333333", "14", "left", false}));
    // Number and the buttons' BorderRadius are integers, so a value of 1.5 fails below.
    EXPECT_EQ(creative.options.buttons.number, 2);
    EXPECT_EQ(creative.options.buttons.borderRadius, 6);
    EXPECT_EQ(creative.options.buttons.buttonTwo,
              (PopOverButton{"No", "#000000", "#EEEEEE", "#CCCCCC", "close"}));
    EXPECT_EQ(creative.options.sizeAndStyle, (PopOverSizeAndStyle{"8", "#FFFFFF", 12, "soft", "medium"}));
    EXPECT_TRUE(creative.options.themeOverriddenThroughSdk);

    Json sparse = popOverDocument();
    auto& options = sparse["CreativeDefinition"]["Options"];
    options.erase("ThemeOverriddenThroughSdk");
    for (const char* key : {"ButtonTwo", "BorderRadius", "CloseButtonColor"}) options["Buttons"].erase(key);
    // A null DropShadow decodes like an absent one.
    options["SizeAndStyle"]["DropShadow"] = nullptr;
    const auto bare = decode<std::shared_ptr<PopOverCreativeDefinition>>(sparse.dump());
    ASSERT_TRUE(bare);
    // Without ThemeOverriddenThroughSdk the flag defaults to false, matching the embedded feedback
    // definition.
    EXPECT_FALSE((*bare)->options.themeOverriddenThroughSdk);
    EXPECT_EQ((*bare)->options.buttons.buttonTwo, std::nullopt);
    EXPECT_EQ((*bare)->options.buttons.borderRadius, std::nullopt);
    EXPECT_EQ((*bare)->options.buttons.closeButtonColor, std::nullopt);
    EXPECT_EQ((*bare)->options.sizeAndStyle.dropShadow, std::nullopt);

    const std::vector<std::pair<const char*, std::function<void(Json&)>>> failures{
        {"title without Bold", [](Json& d) { d["CreativeDefinition"]["Options"]["Title"].erase("Bold"); }},
        {"Bold as a text",
         [](Json& d) { d["CreativeDefinition"]["Options"]["Description"]["Bold"] = "true"; }},
        {"Number as a real", [](Json& d) { d["CreativeDefinition"]["Options"]["Buttons"]["Number"] = 1.5; }},
        {"no ButtonOne", [](Json& d) { d["CreativeDefinition"]["Options"]["Buttons"].erase("ButtonOne"); }},
        {"no CreativeID", [](Json& d) { d["CreativeDefinition"].erase("CreativeID"); }},
    };
    // Each failure edits its own fresh copy of the pop-over document.
    for (const auto& [name, change] : failures) {
        SCOPED_TRACE(name);
        Json document = popOverDocument();
        change(document);
        EXPECT_FALSE(decode<std::shared_ptr<PopOverCreativeDefinition>>(document.dump()));
    }
}

// A notification definition is decoded without reading CreativeID. Delay must be a JSON number and
// Title is required.
TEST(NotificationCreativeDefinition, DecodesItsDocumentAndIgnoresACreativeID) {
    const auto decoded =
        decode<std::shared_ptr<NotificationCreativeDefinition>>(notificationDocument().dump());
    ASSERT_TRUE(decoded);
    EXPECT_EQ((*decoded)->creativeType(), CreativeType::notification);
    EXPECT_EQ(displayName((*decoded)->creativeType()), "MobileNotification");
    // NotificationOptions wraps the Notification object's title, description and delay.
    EXPECT_EQ((*decoded)->options, (NotificationOptions{{"T", "D", 30}}));

    Json withId = notificationDocument();
    withId["CreativeDefinition"]["CreativeID"] = 42;  // not read, whatever it holds
    EXPECT_TRUE(decode<std::shared_ptr<NotificationCreativeDefinition>>(withId.dump()));

    Json textDelay = notificationDocument();
    textDelay["CreativeDefinition"]["Options"]["Notification"]["Delay"] = "30";
    // Delay as the text "30" fails, so there is no conversion from text to number.
    EXPECT_FALSE(decode<std::shared_ptr<NotificationCreativeDefinition>>(textDelay.dump()));
    Json noTitle = notificationDocument();
    noTitle["CreativeDefinition"]["Options"]["Notification"].erase("Title");
    EXPECT_FALSE(decode<std::shared_ptr<NotificationCreativeDefinition>>(noTitle.dump()));
}
