/*
 * Checks how a decoded feedback definition is mapped to pages of elements. Each test builds JSON
 * on top of `baseDocument`, decodes it, and calls `mapNAFPages` for a language code, or
 * `mapNAFDefinition` for the survey id. The tests cover choosing the text record for a language,
 * text-choice and icon-choice options, error logging for unknown icon keys, and dropping empty
 * pages. They also cover the `emptyForm` error, footer button labels, and reading the survey id
 * out of the survey connection. Most tests also require an empty log, so mapping valid input must
 * log nothing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "PrivateSide/Form/Model/NAFDefinition.hpp"
#include "PrivateSide/Form/Model/NAFPageMapping.hpp"
#include "support/FormTestSupport.hpp"

using namespace tvm;
using namespace formtest;

namespace {

/// A document of the given pages, each a list of main elements and an optional footer.
struct PageLayout {
    std::string id;
    std::vector<std::string> elements;
    // Left unset, the page has no "footer" member at all. An empty list writes a footer with no
    // elements, and the mapping keeps these two cases apart.
    std::optional<std::vector<std::string>> footer = std::nullopt;
};

// Builds a document that replaces the base document's pages with `pages`, one JSON element string
// at a time, and decodes it. The form id defaults to "NAF_1", so tests that check the id in the
// `emptyForm` error pass their own.
ApiNAFDefinition definitionWith(const std::vector<PageLayout>& pages, const std::string& formId = "NAF_1") {
    json document = baseDocument();
    definitionOf(document)["nativeAppFeedback2Id"] = formId;
    json list = json::array();
    for (const auto& layout : pages) {
        json page = {{"pageId", layout.id}, {"main", {{"elements", json::array()}}}};
        // Each element is a JSON string that is parsed here. A malformed string throws from
        // `json::parse` before any mapping happens.
        for (const auto& element : layout.elements) page["main"]["elements"].push_back(json::parse(element));
        if (layout.footer) {
            page["footer"] = {{"elements", json::array()}};
            for (const auto& element : *layout.footer)
                page["footer"]["elements"].push_back(json::parse(element));
        }
        list.push_back(page);
    }
    definitionOf(document)["structure"]["pages"] = list;
    return decodeDefinition(document);
}

// Parses a fixture element, applies `change` to the parsed JSON, and serializes it again, so a
// test can edit one member without copying the whole fixture.
std::string changed(std::string_view element, const std::function<void(json&)>& change) {
    json made = json::parse(element);
    change(made);
    return made.dump();
}

/// The one element of a one-page form mapped for `language`.
NAFElement onlyElement(const std::string& element, const std::string& language, tvmtest::RecordingLog& log) {
    // Maps a one-page form and requires exactly one page holding exactly one element. Any other
    // result, a mapping error included, throws so the test fails without indexing out of range.
    const auto mapped = definitionWith({{"P", {element}}}).mapNAFPages(language, log);
    if (!mapped || mapped->second.size() != 1 || mapped->second[0].elements.size() != 1)
        throw std::runtime_error("expected one page with one element");
    return mapped->second[0].elements[0];
}

}  // namespace

TEST(NAFMapping, TextsAreTheWholeRecordOfTheExactLanguageElseTheDefault) {
    struct Case {
        const char* name;
        std::string element;
        std::string language;
        NAFElement expected;
    };
    // The "DE" record is used whole when it exists. Example: DE gives question "Empfehlen?" with
    // both labels empty instead of "No" and "Yes". "FR" and "de" match no record, so all three
    // texts come from the default.
    const std::string npsLocalizedWithoutLabels = kNps.data();  // "DE" has only its question text
    const std::vector<Case> cases{
        {"NPS in a language it has: no label falls back field by field",
         npsLocalizedWithoutLabels,
         "DE",
         {NPSQuestion{"Q_NPS", {"Empfehlen?", "", ""}, 0, 10}}},
        {"NPS in a language it lacks",
         npsLocalizedWithoutLabels,
         "FR",
         {NPSQuestion{"Q_NPS", {"Recommend?", "No", "Yes"}, 0, 10}}},
        {"a language that differs only in letter case takes the default",
         npsLocalizedWithoutLabels,
         "de",
         {NPSQuestion{"Q_NPS", {"Recommend?", "No", "Yes"}, 0, 10}}},
        {"open text without placeholder in its language",
         changed(kOpenText,
                 [](json& e) {
                     // A DE record without a placeholder maps to an empty placeholder, not the
                     // default's "Tell us".
                     e["localizedContent"]["DE"] = {{"questionText", "Warum?"}};
                 }),
         "DE",
         {OpenTextQuestion{"Q_OPEN", "Warum?", ""}}},
        {"open text from its default",
         kOpenText.data(),
         "DE",
         {OpenTextQuestion{"Q_OPEN", "Why?", "Tell us"}}},
        {"descriptive text",
         changed(kDescriptive,
                 [](json& e) {
                     // Mapping with language "EN" still requires an "EN" record; this edit adds
                     // one to the descriptive fixture.
                     e["localizedContent"]["EN"] = {{"title", "Hi"}};
                 }),
         "EN",
         {DescriptiveTextQuestion{"Q_DESC", "Hi"}}},
        {"text choice labels come from the chosen record only",
         changed(kTextChoice,
                 [](json& e) {
                     // The DE record lists only c2. So c1 gets an empty label rather than its
                     // default "One", and c2 gets "Andere".
                     e["localizedContent"]["DE"] = {{"questionText", "Wähle"},
                                                    {"choices", {{"c2", {{"label", "Andere"}}}}}};
                 }),
         "DE",
         {TextChoiceQuestion{"Q_TEXT",
                             "Wähle",
                             TextChoiceButtonVariant::outline,
                             TextChoiceLayout::vertical,
                             {{"c1", "", false}, {"c2", "Andere", true}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tvmtest::RecordingLog log;
        EXPECT_EQ(onlyElement(c.element, c.language, log), c.expected);
        // None of these fallbacks writes to the log.
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST(NAFMapping, TextChoiceOptionsGiveVariantAndLayout) {
    struct Case {
        const char* name;
        // A null value here means the test leaves `elementOptions` out, as opposed to setting it
        // to an empty object.
        json options;  // null: no "elementOptions"
        TextChoiceButtonVariant variant;
        TextChoiceLayout layout;
    };
    // Only "PRIMARY" gives the filled variant and only "HORIZONTAL" gives the horizontal layout. A
    // missing or empty options member gives outline and vertical.
    const std::vector<Case> cases{
        {"no options", nullptr, TextChoiceButtonVariant::outline, TextChoiceLayout::vertical},
        {"empty options", json::object(), TextChoiceButtonVariant::outline, TextChoiceLayout::vertical},
        {"primary",
         {{"buttonsKind", "PRIMARY"}},
         TextChoiceButtonVariant::filled,
         TextChoiceLayout::vertical},
        {"secondary",
         {{"buttonsKind", "SECONDARY"}},
         TextChoiceButtonVariant::outline,
         TextChoiceLayout::vertical},
        {"horizontal",
         {{"choicesLayoutOnPortrait", "HORIZONTAL"}},
         TextChoiceButtonVariant::outline,
         TextChoiceLayout::horizontal},
        {"vertical and primary",
         {{"choicesLayoutOnPortrait", "VERTICAL"}, {"buttonsKind", "PRIMARY"}},
         TextChoiceButtonVariant::filled,
         TextChoiceLayout::vertical},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto element = changed(kTextChoice, [&](json& e) {
            if (!c.options.is_null()) e["elementOptions"] = c.options;
        });
        tvmtest::RecordingLog log;
        const auto mapped = onlyElement(element, "DE", log);
        const auto& question = std::get<TextChoiceQuestion>(mapped.value);
        EXPECT_EQ(question.buttonVariant, c.variant);
        EXPECT_EQ(question.choicesLayoutOnPortrait, c.layout);
        // The options change only the variant and layout. The choices stay the default ones with
        // the same flags.
        EXPECT_EQ(question.choices,
                  (std::vector<TextChoiceOption>{{"c1", "One", false}, {"c2", "Other", true}}));
    }
}

TEST(NAFMapping, IconChoicesKeepEverySourceAndLogEachUnknownKey) {
    const std::string element = changed(kIconChoice, [](json& e) {
        e["elementOptions"] = {{"selectedHighlight", "CUMULATIVE"}};
        // Choice a has both source lists, one with a lowercase key and one with a key not in the
        // catalogue. Choice b has only selected sources, and choice c has no icon at all.
        e["choices"] = json::parse(R"([
            {"choiceId":"a","icon":{"unselected":[{"sourceType":"SDK","sourceKey":"ThumbsUpIcon"},
                                                  {"sourceType":"OTHER","sourceKey":"thumbsupicon"}],
                                    "selected":[{"sourceType":"SDK","sourceKey":"NoSuchIcon"}]}},
            {"choiceId":"b","icon":{"selected":[{"sourceType":"SDK","sourceKey":"NoSuchIcon"}]}},
            {"choiceId":"c"}])");
    });
    tvmtest::RecordingLog log;
    const auto mapped = onlyElement(element, "DE", log);
    const auto& question = std::get<IconChoiceQuestion>(mapped.value);
    EXPECT_EQ(question.id, "Q_ICON");
    EXPECT_EQ(question.questionText, "Thumbs");
    EXPECT_EQ(question.elementOptions.selectedHighlight, SelectedHighlight::cumulative);
    const auto sdk = [](const char* key) { return IconSource{IconSourceType::sdk, key}; };
    // All sources are kept, unknown keys included, and the expected list gives the "OTHER" source
    // the type sdk too. A missing list maps to an empty one. With no label in the data, each
    // accessibility label is empty.
    EXPECT_EQ(question.choices,
              (std::vector<IconChoiceOption>{
                  {"a", "", {{sdk("ThumbsUpIcon"), sdk("thumbsupicon")}, {sdk("NoSuchIcon")}}},
                  {"b", "", {{}, {sdk("NoSuchIcon")}}},
                  {"c", "", {}},
              }));
    // One line per occurrence, the unselected sources before the selected ones; a key in another letter
    // case is unknown too.
    std::vector<std::string> messages;
    // Each log line is an error sent remotely under the voc tag, with no metadata.
    for (const auto& line : log.lines()) {
        EXPECT_TRUE(line.error);
        EXPECT_TRUE(line.sendRemote);
        EXPECT_EQ(line.tag, LogTag::voc);
        EXPECT_TRUE(line.metadata.empty());
        messages.push_back(line.message);
    }
    // "ThumbsUpIcon" is known and not logged. "NoSuchIcon" appears in both a and b, so it is
    // logged twice: one line per occurrence, not one per distinct key.
    EXPECT_EQ(messages, (std::vector<std::string>{"Unknown icon source key 'thumbsupicon', using fallback.",
                                                  "Unknown icon source key 'NoSuchIcon', using fallback.",
                                                  "Unknown icon source key 'NoSuchIcon', using fallback."}));
}

TEST(NAFMapping, IconHighlightAndLabels) {
    struct Case {
        const char* name;
        json options;
        SelectedHighlight highlight;
    };
    // The highlight defaults to individual when the options or the highlight member are missing.
    const std::vector<Case> cases{
        {"no options", nullptr, SelectedHighlight::individual},
        {"no highlight", json::object(), SelectedHighlight::individual},
        {"individual", {{"selectedHighlight", "INDIVIDUAL"}}, SelectedHighlight::individual},
        {"cumulative", {{"selectedHighlight", "CUMULATIVE"}}, SelectedHighlight::cumulative},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tvmtest::RecordingLog log;
        const auto mapped = onlyElement(changed(kIconChoice,
                                                [&](json& e) {
                                                    if (!c.options.is_null()) e["elementOptions"] = c.options;
                                                }),
                                        "DE", log);
        const auto& question = std::get<IconChoiceQuestion>(mapped.value);
        EXPECT_EQ(question.elementOptions.selectedHighlight, c.highlight);
        ASSERT_EQ(question.choices.size(), 1u);
        // The single fixture choice keeps its label "Up" whatever the highlight.
        EXPECT_EQ(question.choices[0].accessibilityLabel, "Up");
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST(NAFMapping, PagesWithoutElementsAreDroppedAndNoPageIsAnEmptyForm) {
    const std::string button = kAdvanceButton.data();
    struct Case {
        const char* name;
        std::vector<PageLayout> pages;
        // An empty expected list means the mapping must fail with `emptyForm`.
        std::vector<NAFPage> expected;  // empty: the form is empty
    };
    const NAFElement nps{NPSQuestion{"Q_NPS", {"Recommend?", "No", "Yes"}, 0, 10}};
    const NAFElement descriptive{DescriptiveTextQuestion{"Q_DESC", "Thanks"}};
    // A page with no elements is dropped even if it has a footer. So is a page whose only element
    // (here type "RATING") was dropped while decoding. An empty footer list maps to a present
    // `NAFFooter{}`, while a missing footer maps to `std::nullopt`.
    const std::vector<Case> cases{
        {"a page without elements but with a footer is dropped",
         {{"P1", {}, std::vector{button}}, {"P2", {kNps.data()}}},
         {{"P2", {nps}, std::nullopt}}},
        {"a page whose elements were all dropped while decoding is dropped",
         {{"P1", {R"({"elementType":"RATING"})"}}, {"P2", {kDescriptive.data()}, std::vector<std::string>{}}},
         {{"P2", {descriptive}, NAFFooter{}}}},
        {"footers are mapped with their labels; an empty footer stays present",
         {{"P1", {kNps.data()}, std::vector{button}},
          {"P2", {kDescriptive.data()}, std::vector<std::string>{}}},
         {{"P1", {nps}, NAFFooter{{{NAFAdvanceButton{"B1", "Next"}}}}}, {"P2", {descriptive}, NAFFooter{}}}},
        {"one page of one descriptive text is a form",
         {{"P1", {kDescriptive.data()}}},
         {{"P1", {descriptive}, std::nullopt}}},
        {"every page dropped", {{"P1", {}, std::vector{button}}, {"P2", {}}}, {}},
        {"no page at all", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tvmtest::RecordingLog log;
        // "FR" has no record in the fixtures, so every text and the button label come from the
        // default record.
        const auto mapped = definitionWith(c.pages, "NAF_9").mapNAFPages("FR", log);
        if (c.expected.empty()) {
            ASSERT_FALSE(mapped.has_value());
            // The error carries the form id passed to `definitionWith`, and its description quotes
            // that id.
            EXPECT_EQ(mapped.error(), NAFMappingError::emptyForm("NAF_9"));
            EXPECT_EQ(mapped.error().description(), "emptyForm(formId: \"NAF_9\")");
        } else {
            ASSERT_TRUE(mapped.has_value());
            EXPECT_EQ(mapped->first, "NAF_9");
            EXPECT_EQ(mapped->second, c.expected);
        }
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST(NAFMapping, TheButtonLabelFollowsTheLanguage) {
    tvmtest::RecordingLog log;
    const auto definition =
        definitionWith({{"P1", {kNps.data()}, std::vector<std::string>{kAdvanceButton.data()}}});
    // The label follows the exact language code, so "de" falls back to the default "Next".
    for (const auto& [language, label] :
         std::vector<std::pair<std::string, std::string>>{{"DE", "Weiter"}, {"EN", "Next"}, {"de", "Next"}}) {
        SCOPED_TRACE(language);
        const auto mapped = definition.mapNAFPages(language, log);
        ASSERT_TRUE(mapped.has_value());
        ASSERT_TRUE(mapped->second.at(0).footer.has_value());
        EXPECT_EQ(mapped->second.at(0).footer->elements.at(0),
                  (NAFFooterElement{NAFAdvanceButton{"B1", label}}));
        // The score range 0 to 10 stays the same across languages.
        EXPECT_EQ(std::get<NPSQuestion>(mapped->second.at(0).elements.at(0).value).minScore, 0);
        EXPECT_EQ(std::get<NPSQuestion>(mapped->second.at(0).elements.at(0).value).maxScore, 10);
    }
}

TEST(NAFMapping, TheSurveyIdIsOnlyATextSurveyIdMemberOfAnObject) {
    struct Case {
        const char* name;
        json connection;
        std::optional<std::string> surveyId;
    };
    // Only a string member named exactly "surveyId" on an object gives a survey id, even an empty
    // one. Numbers, null, other letter case, plain text, arrays and null connections all give
    // none.
    const std::vector<Case> cases{
        {"a text member", {{"surveyId", "SV_1"}, {"brandId", "b"}}, "SV_1"},
        {"an empty text member", {{"surveyId", ""}}, ""},
        {"a number member", {{"surveyId", 12}}, std::nullopt},
        {"a null member", {{"surveyId", nullptr}}, std::nullopt},
        {"a member in another letter case", {{"surveyID", "SV_1"}}, std::nullopt},
        {"an empty object", json::object(), std::nullopt},
        {"a plain text", "SV_1", std::nullopt},
        {"a list holding an object", json::array({{{"surveyId", "SV_1"}}}), std::nullopt},
        {"null", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json document = baseDocument();
        definitionOf(document)["surveyConnection"] = c.connection;
        auto api = decodeDefinition(document);
        // The connection is copied before `api` is moved into the mapping, so the test can check
        // that the definition keeps the raw connection unchanged.
        const AnyJSONValue connection = api.surveyConnection;
        tvmtest::RecordingLog log;
        const NAFDefinition definition = mapNAFDefinition(std::move(api), log);
        EXPECT_EQ(definition.nativeAppFeedbackId, "NAF_1");
        EXPECT_EQ(definition.surveyId, c.surveyId);
        EXPECT_TRUE(definition.surveyConnection == connection);
        // The mapped definition still holds the decoded API pages, one page from the base
        // document.
        EXPECT_EQ(definition.apiDefinition.pages.size(), 1u);
        EXPECT_TRUE(log.lines().empty());
    }
}
