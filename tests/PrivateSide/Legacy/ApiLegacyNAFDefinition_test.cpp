/*
 * Tests decoding of the legacy native app feedback definition reply into
 * ApiLegacyNAFDefinitionResponse. One test decodes the full checkout reply and checks its values,
 * the order of questions and choices, and that absent and null optionals both come out as nullopt.
 * The other test starts each case from a fresh checkout document, edits it through small path
 * helpers, and decodes it with a recording log. Every case must either succeed with no log lines,
 * or fail as a whole with a decodingError and exactly one network error line marked to be sent
 * remote.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Legacy/ApiLegacyNAFDefinition.hpp"
#include "support/LegacyFormsTestSupport.hpp"

using namespace tvm;
using legacytest::checkoutDocument;
using legacytest::decode;
using Json = nlohmann::json;

namespace {

// The path helpers return references into the document. nlohmann's non-const operator[] creates
// missing object members and grows arrays with nulls, so a mistyped key or index adds to the
// document instead of failing.
Json& definitionOf(Json& document) {
    return document["nativeAppFeedbackDefinition"];
}
Json& optionsOf(Json& document) {
    return definitionOf(document)["options"];
}
Json& question(Json& document, std::size_t index) {
    return optionsOf(document)["questions"][index];
}
Json& choice(Json& document, std::size_t questionIndex, std::size_t choiceIndex) {
    return question(document, questionIndex)["questionChoices"][choiceIndex];
}
Json& localization(Json& document, const char* language) {
    return optionsOf(document)["localizations"][language];
}

// The value is copied before the old key is erased. If `from` is absent, operator[] first creates
// it as null, so `to` ends up null.
void rename(Json& object, const char* from, const char* to) {
    object[to] = object[from];
    object.erase(from);
}

}  // namespace

// Decodes the reply from support and checks that absent optionals and null optionals decode alike.
TEST(ApiLegacyNAFDefinition, TheReplyDecodesInOrderWithAbsentAndNullOptionalsAlike) {
    const auto decoded = decode<ApiLegacyNAFDefinitionResponse>(legacytest::checkoutReply());
    ASSERT_TRUE(decoded);
    const auto& definition = decoded->nativeAppFeedbackDefinition;
    EXPECT_EQ(definition.nativeAppFeedbackId, "LNAF_checkout");
    EXPECT_EQ(definition.nativeAppFeedbackRevision, "7");
    EXPECT_EQ(definition.schemeVersion, "1.0");
    const auto& options = definition.options;
    EXPECT_EQ(options.submitButtonAppearance,
              (ApiLegacyNAFSubmitButtonAppearance{"#FFFFFF", "#1D4ED8", "Submit"}));
    EXPECT_EQ(options.surveyVersionId, "SV_checkout_v3");
    EXPECT_EQ(options.surveyId, "SV_checkout");

    std::vector<std::string> questionIds;
    // The ids come out in document order, which shows the questions keep their JSON order.
    for (const auto& q : options.questions) questionIds.push_back(q.surveyQuestionId);
    EXPECT_EQ(questionIds, (std::vector<std::string>{"QID1", "QID2", "QID3", "QID4"}));
    std::vector<std::string> choiceIds;
    for (const auto& c : options.questions[2].questionChoices) choiceIds.push_back(c.choiceId);
    EXPECT_EQ(choiceIds, (std::vector<std::string>{"1", "2", "Other"}));
    // The second choice of the third question is compared as a whole, so every field of
    // ApiLegacyNAFChoice is checked.
    EXPECT_EQ(options.questions[2].questionChoices[1],
              (ApiLegacyNAFChoice{"2", "Payment failed", "naf-choice-style-multichoice", true,
                                  "naf-step_id-thank_you_message", false}));
    // The fourth question has an empty choice list. Removing the list entirely makes decoding
    // fail, as the strictness test shows.
    EXPECT_TRUE(options.questions[3].questionChoices.empty());

    // The open-text question's appearance names two colours; its "buttonFillColor" is null.
    ApiLegacyNAFQuestionAppearance bare;
    // Only these two members are set, so every other member of the decoded appearance must be
    // nullopt, the null buttonFillColor included.
    bare.questionTextColor = "#111827";
    bare.appearanceStyle = "naf-appearance-style-open_text";
    EXPECT_EQ(options.questions[1].questionAppearance, bare);
    const auto& stars = options.questions[0].questionAppearance;
    EXPECT_EQ(stars.starsColor, "#F59E0B");
    EXPECT_EQ(stars.thumbUpFillColor, "#00FF00");
    EXPECT_EQ(stars.emojiTintColor, std::nullopt);

    // Localizations are a map keyed by the language text exactly as sent, such as "de-DE" and
    // "FR".
    ASSERT_EQ(options.localizations.size(), 2u);
    const auto& german = options.localizations.at("de-DE");
    EXPECT_TRUE(german.isActive);
    EXPECT_EQ(german.multipleChoiceChoicesText1, "Zu langsam");
    EXPECT_EQ(german.multipleChoiceChoicesText2, "Zahlung fehlgeschlagen");
    // An empty string decodes as empty text, not as absent.
    EXPECT_EQ(german.multipleChoiceChoicesText6, "");
    EXPECT_EQ(german.thankYouMessage, "Vielen Dank!");
    EXPECT_FALSE(options.localizations.at("FR").isActive);
}

// Decoding rejects missing or null required members and wrong JSON types, even in optional
// members. One bad element anywhere in a list makes the whole decode fail, while unknown members
// are ignored.
TEST(ApiLegacyNAFDefinition, DecodingIsStrictAndAllOrNothing) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        bool decodes;
    };
    const std::vector<Case> cases{
        // What decodes.
        {"as sent", [](Json&) {}, true},
        {"unknown members at every level",
         [](Json& d) {
             d["extra"] = 1;
             definitionOf(d)["extra"] = {1, 2};
             optionsOf(d)["extra"] = nullptr;
             // Unknown members are added at the top, definition, options, question appearance,
             // choice and localization levels, and all of them are ignored.
             question(d, 0)["questionAppearance"]["shadowColor"] = "#000000";
             choice(d, 0, 0)["weight"] = 0.5;
             localization(d, "FR")["footer"] = false;
         },
         true},
        {"no optional descriptive member",
         [](Json& d) {
             // The five descriptive members of the definition may all be absent together.
             for (const char* key :
                  {"nativeAppFeedbackRevision", "title", "projectId", "brandId", "schemeVersion"})
                 definitionOf(d).erase(key);
         },
         true},
        {"null optional member", [](Json& d) { definitionOf(d)["title"] = nullptr; }, true},
        {"empty lists and localizations",
         [](Json& d) {
             // The choices are emptied before the questions are cleared. If this order were
             // reversed, question(d, 0) on an empty array would create a null element, turn it
             // into an object, and add a question.
             question(d, 0)["questionChoices"] = Json::array();
             optionsOf(d)["localizations"] = Json::object();
             optionsOf(d)["questions"] = Json::array();
         },
         true},
        {"texts that name no case",
         [](Json& d) { question(d, 0)["questionFormat"] = "naf-question-format-points"; }, true},
        {"empty ids", [](Json& d) { definitionOf(d)["nativeAppFeedbackId"] = ""; }, true},
        // A missing required member.
        {"no definition", [](Json& d) { d.erase("nativeAppFeedbackDefinition"); }, false},
        {"no surveyId", [](Json& d) { optionsOf(d).erase("surveyId"); }, false},
        {"SurveyId capitalised", [](Json& d) { rename(optionsOf(d), "surveyId", "SurveyId"); }, false},
        {"appearance without appearanceStyle",
         [](Json& d) { question(d, 3)["questionAppearance"].erase("appearanceStyle"); }, false},
        {"choice text key without underscore",
         [](Json& d) {
             // Localization keys take the underscore form. Without the underscore, the required
             // key counts as missing.
             rename(localization(d, "FR"), "multipleChoiceChoicesText_1", "multipleChoiceChoicesText1");
         },
         false},
        // A null required member.
        {"null surveyVersionId", [](Json& d) { optionsOf(d)["surveyVersionId"] = nullptr; }, false},
        {"null question text colour",
         [](Json& d) { question(d, 1)["questionAppearance"]["questionTextColor"] = nullptr; }, false},
        // Another JSON type, optional members included.
        {"number in an optional text", [](Json& d) { definitionOf(d)["title"] = 5; }, false},
        {"boolean in an optional colour",
         [](Json& d) { question(d, 0)["questionAppearance"]["starsColor"] = true; }, false},
        {"postResponse as the text true", [](Json& d) { choice(d, 0, 0)["postResponse"] = "true"; }, false},
        {"postResponse as the number 1", [](Json& d) { choice(d, 0, 0)["postResponse"] = 1; }, false},
        {"isActive as the number 0", [](Json& d) { localization(d, "de-DE")["isActive"] = 0; }, false},
        {"questions as an object", [](Json& d) { optionsOf(d)["questions"] = Json::object(); }, false},
        {"appearance as a text", [](Json& d) { question(d, 2)["questionAppearance"] = "stars"; }, false},
        {"non-object localization", [](Json& d) { optionsOf(d)["localizations"]["it"] = "Grazie"; }, false},
        {"body as an array", [](Json& d) { d = Json::array({d}); }, false},
        // One bad list element fails everything.
        {"last choice of the third question without an id",
         [](Json& d) { choice(d, 2, 2).erase("choiceId"); }, false},
        {"last question without choices", [](Json& d) { question(d, 3).erase("questionChoices"); }, false},
        {"a question that is null", [](Json& d) { optionsOf(d)["questions"].push_back(nullptr); }, false},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh document, so edits never accumulate across cases.
        Json document = checkoutDocument();
        c.change(document);
        auto log = std::make_shared<tvmtest::RecordingLog>();
        const auto decoded = decode<ApiLegacyNAFDefinitionResponse>(document.dump(), log);
        EXPECT_EQ(decoded.has_value(), c.decodes);
        if (c.decodes) {
            EXPECT_TRUE(log->lines().empty());
            continue;
        }
        // Every failure maps to the same ApiError::decodingError, whatever member caused it.
        EXPECT_EQ(decoded.error(), ApiError::decodingError());
        // One line per failed decode, tagged network, marked as an error to send remote, and
        // carrying a single metadata entry named "error".
        const auto lines = log->linesWith("JSON decoding failed");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].tag, LogTag::network);
        EXPECT_TRUE(lines[0].error);
        EXPECT_TRUE(lines[0].sendRemote);
        ASSERT_EQ(lines[0].metadata.size(), 1u);
        EXPECT_EQ(lines[0].metadata[0].first, "error");
    }
}
