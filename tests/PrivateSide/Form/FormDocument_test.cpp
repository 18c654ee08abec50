/*
 * Table-driven tests of decoding a NAF definition response. Each case starts from the base
 * document and makes one edit. Bad entries in a page's main element list are dropped without a
 * trace, while faults anywhere else fail the whole document with `decodingError` and a single log
 * line naming the member path. `DocumentCase` carries the edit, an optional check and the expected
 * path, and `runCases` applies each case to a fresh document and log. `mainElements`, `withMember`
 * and `without` build element variants from fixture JSON strings such as `kNps` and `kTextChoice`.
 * The last test checks error description strings and the exact log metadata of a failing footer
 * element.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "PrivateSide/Form/Model/ApiNAFDefinition.hpp"
#include "support/FormTestSupport.hpp"

using namespace tvm;
using namespace formtest;

namespace {

// One edit to the base document, plus either a check of the decoded definition or the member path
// the failure must name.
struct DocumentCase {
    const char* name;
    std::function<void(json&)> change;                     // applied to the base document
    std::function<void(const ApiNAFDefinition&)> check{};  // none: the whole document must fail
    // An empty `where` means the failure names no member, as when the document itself has the
    // wrong shape.
    const char* where = "";                                // the member a failure names
};

/// Decodes every case: a failing one gives `decodingError` with exactly one line naming `where`, a
/// decoding one no line at all and what its check expects.
void runCases(const std::vector<DocumentCase>& cases) {
    // Each case gets a fresh base document and its own log, so log lines are counted per case
    // only.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json document = baseDocument();
        c.change(document);
        auto log = std::make_shared<tvmtest::RecordingLog>();
        const auto decoded = decode<ApiNAFDefinitionResponse>(document.dump(), log);
        if (c.check) {
            ASSERT_TRUE(decoded.has_value()) << document.dump();
            // A successful decode must log nothing, even when main elements were dropped.
            EXPECT_TRUE(log->lines().empty());
            c.check(decoded->nativeAppFeedbackDefinition);
        } else {
            ASSERT_FALSE(decoded.has_value()) << document.dump();
            EXPECT_EQ(decoded.error(), ApiError::decodingError());
            // Exactly one `JSON decoding failed` line; its first metadata pair's value is the
            // error text.
            const auto lines = log->linesWith("JSON decoding failed");
            ASSERT_EQ(lines.size(), 1u);
            // The failure names the member; one of the document itself names none.
            const std::string& error = lines[0].metadata.at(0).second;
            // `rfind` from position 0 is a prefix test. For example, an error must start with
            // `…pages[0].main.elements: `.
            if (*c.where != '\0') {
                EXPECT_EQ(error.rfind(std::string(c.where) + ": ", 0), 0u) << error;
            } else {
                // For a whole-document failure the error text may not contain `": "` anywhere.
                EXPECT_EQ(error.find(": "), std::string::npos) << error;
            }
        }
    }
}

/// Sets the first page's main elements; the texts are copied, so they may be temporaries.
std::function<void(json&)> mainElements(std::vector<std::string_view> elements) {
    // The views are copied into owned strings because callers pass temporaries such as
    // `withMember` results. The element list is then replaced in the page `pageOf` returns.
    return [owned = std::vector<std::string>(elements.begin(), elements.end())](json& document) {
        json list = json::array();
        // Each entry is parsed as it stands, so `"\"NPS\""` becomes a JSON string and `"null"` a
        // JSON null.
        for (const auto& element : owned) list.push_back(json::parse(element));
        pageOf(document)["main"]["elements"] = list;
    };
}

/// `element` with `member` set to `value` (a discarded value erases it).
std::string withMember(std::string_view element, const std::string& member, json value) {
    // A discarded value cannot come from JSON text, so it serves here as the marker for erasing
    // the member.
    json changed = json::parse(element);
    if (value.is_discarded()) {
        changed.erase(member);
    } else {
        changed[member] = std::move(value);
    }
    return changed.dump();
}

std::string without(std::string_view element, const std::string& member) {
    return withMember(element, member, json(json::value_t::discarded));
}

// `at` throws if the page is missing, so a wrong page count fails the test rather than reading
// past the end.
const std::vector<ApiNAFElement>& mainOf(const ApiNAFDefinition& definition, std::size_t page = 0) {
    return definition.pages.at(page).main.elements;
}

// True only when the first page's main area holds exactly one element of alternative `Kind`.
template <typename Kind>
bool onlyKindIs(const ApiNAFDefinition& definition) {
    const auto& elements = mainOf(definition);
    return elements.size() == 1 && std::holds_alternative<Kind>(elements[0].value);
}

const auto kEmptyMain = [](const ApiNAFDefinition& definition) { EXPECT_TRUE(mainOf(definition).empty()); };

}  // namespace

// Each of these faults drops its element only; the surrounding document still decodes.
TEST(FormDocument, TheMainAreaDropsWhatDoesNotDecodeAndKeepsTheRest) {
    // Kept in variables because they are reused in the mixed case below.
    const std::string unknownType = withMember(kOpenText, "elementType", "RATING");
    const std::string textChoiceWithoutAnswerType = without(kTextChoice, "answerType");
    // Each of these, alone in the main area, is dropped and the document still decodes.
    const std::vector<std::pair<const char*, std::string>> dropped{
        {"an unknown element type", unknownType},
        {"an element type in the wrong letter case", withMember(kNps, "elementType", "nps")},
        {"an element type that is not a string", withMember(kNps, "elementType", 3)},
        {"no element type", without(kNps, "elementType")},
        {"an entry that is not an object", "\"NPS\""},
        {"a null entry", "null"},
        {"a text choice without its answer type", textChoiceWithoutAnswerType},
        {"an answer type in the wrong letter case", withMember(kTextChoice, "answerType", "single")},
        {"an answer type that is not SINGLE", withMember(kTextChoice, "answerType", "MULTIPLE")},
        {"a buttons kind that is none of its raw values",
         withMember(kTextChoice, "elementOptions", {{"buttonsKind", "primary"}})},
        {"a layout that is none of its raw values",
         withMember(kTextChoice, "elementOptions", {{"choicesLayoutOnPortrait", "Horizontal"}})},
        {"a highlight that is none of its raw values",
         withMember(kIconChoice, "elementOptions", {{"selectedHighlight", "ALL"}})},
        {"one icon choice without its choice id",
         withMember(kIconChoice, "choices", json::parse(R"([{"choiceId":"i1"},{"icon":{}}])"))},
        {"one icon source without its key",
         withMember(kIconChoice, "choices",
                    json::parse(R"([{"choiceId":"i1","icon":{"selected":[{"sourceType":"SDK"}]}}])"))},
        {"one text choice label without its text",
         withMember(kTextChoice, "defaultContent",
                    json::parse(R"({"questionText":"Pick","choices":{"c1":{}}})"))},
        {"an open-text flag given as a number",
         withMember(kTextChoice, "choices", json::parse(R"([{"choiceId":"c1","openText":1}])"))},
        {"an open-text placeholder given as a number",
         withMember(kOpenText, "defaultContent", json::parse(R"({"questionText":"Why?","placeholder":5})"))},
        {"an open-text question given as a number",
         withMember(kOpenText, "defaultContent", json::parse(R"({"questionText":7})"))},
        {"one language record without its question text, the default one complete",
         withMember(kNps, "localizedContent", json::parse(R"({"DE":{"questionText":"Ja"},"FR":{}})"))},
        {"localized content that is not an object", withMember(kNps, "localizedContent", json::array())},
        {"no default content", without(kDescriptive, "defaultContent")},
        {"an element id that is a number", withMember(kDescriptive, "elementId", 1)},
    };
    std::vector<DocumentCase> cases;
    // Every dropped case puts that one element alone in the main area and expects the area empty.
    for (const auto& [name, element] : dropped) cases.push_back({name, mainElements({element}), kEmptyMain});

    // Four elements with two bad ones: the survivors keep their relative order, NPS then open
    // text.
    cases.push_back(
        {"a valid NPS, an unknown type, a text choice without answer type and a valid open text give two",
         mainElements({kNps, unknownType, textChoiceWithoutAnswerType, kOpenText}),
         [](const ApiNAFDefinition& definition) {
             const auto& elements = mainOf(definition);
             ASSERT_EQ(elements.size(), 2u);
             EXPECT_EQ(std::get<ApiNAFNpsElement>(elements[0].value).elementId, "Q_NPS");
             EXPECT_EQ(std::get<ApiNAFOpenTextElement>(elements[1].value).elementId, "Q_OPEN");
         }});
    // Variant indices show the alternatives' order: text choice 0, icon choice 1, NPS 2, open text
    // 3 and descriptive 4. Document order is kept regardless of that order.
    cases.push_back({"every kind decodes, in document order",
                     mainElements({kDescriptive, kIconChoice, kTextChoice, kOpenText, kNps}),
                     [](const ApiNAFDefinition& definition) {
                         const auto& elements = mainOf(definition);
                         ASSERT_EQ(elements.size(), 5u);
                         EXPECT_EQ(elements[0].value.index(), 4u);
                         EXPECT_EQ(elements[1].value.index(), 1u);
                         EXPECT_EQ(elements[2].value.index(), 0u);
                         EXPECT_EQ(elements[3].value.index(), 3u);
                         EXPECT_EQ(elements[4].value.index(), 2u);
                     }});
    // An absent or null element list yields an empty main area, while a non-list object fails the
    // document at that path.
    cases.push_back(
        {"main elements absent", [](json& d) { pageOf(d)["main"].erase("elements"); }, kEmptyMain});
    cases.push_back(
        {"main elements null", [](json& d) { pageOf(d)["main"]["elements"] = nullptr; }, kEmptyMain});
    cases.push_back({"main elements that are not a list",
                     [](json& d) { pageOf(d)["main"]["elements"] = json::object(); }, nullptr,
                     "nativeAppFeedback2Definition.structure.pages[0].main.elements"});
    runCases(cases);
}

// Members of kept elements decode with their values intact, including optional options and icons.
TEST(FormDocument, ElementMembersDecodeAsSent) {
    runCases({
        {"a text choice keeps its options, entries and texts",
         mainElements(
             {withMember(kTextChoice, "elementOptions",
                         {{"buttonsKind", "SECONDARY"}, {"choicesLayoutOnPortrait", "HORIZONTAL"}})}),
         [](const ApiNAFDefinition& definition) {
             // The base text choice has two choices; the second is the open-text one, and `c2`'s
             // label is `Other`.
             ASSERT_TRUE(onlyKindIs<ApiNAFTextChoiceElement>(definition));
             const auto& element = std::get<ApiNAFTextChoiceElement>(mainOf(definition)[0].value);
             EXPECT_EQ(element.answerType, ApiNAFTextChoiceAnswerType::single);
             ASSERT_TRUE(element.elementOptions.has_value());
             EXPECT_EQ(element.elementOptions->buttonsKind, ApiNAFTextChoiceButtonsKind::secondary);
             EXPECT_EQ(element.elementOptions->choicesLayoutOnPortrait, ApiNAFTextChoiceLayout::horizontal);
             ASSERT_EQ(element.choices.size(), 2u);
             EXPECT_EQ(element.choices[0].openText, std::nullopt);
             EXPECT_EQ(element.choices[1].openText, true);
             EXPECT_EQ(element.defaultContent.choices.at("c2").label, "Other");
         }},
        {"null options are no options", mainElements({withMember(kTextChoice, "elementOptions", nullptr)}),
         [](const ApiNAFDefinition& definition) {
             ASSERT_TRUE(onlyKindIs<ApiNAFTextChoiceElement>(definition));
             EXPECT_FALSE(std::get<ApiNAFTextChoiceElement>(mainOf(definition)[0].value).elementOptions);
         }},
        {"empty options are options with nothing set",
         mainElements({withMember(kTextChoice, "elementOptions", json::object())}),
         [](const ApiNAFDefinition& definition) {
             ASSERT_TRUE(onlyKindIs<ApiNAFTextChoiceElement>(definition));
             const auto& options =
                 std::get<ApiNAFTextChoiceElement>(mainOf(definition)[0].value).elementOptions;
             ASSERT_TRUE(options.has_value());
             EXPECT_FALSE(options->buttonsKind);
             EXPECT_FALSE(options->choicesLayoutOnPortrait);
         }},
        {"an empty icon has neither list; an empty list stays a list",
         mainElements(
             {withMember(kIconChoice, "choices", json::parse(R"([{"choiceId":"a","icon":{}},{"choiceId":"b",
                                                  "icon":{"selected":[]}},{"choiceId":"c"}])"))}),
         [](const ApiNAFDefinition& definition) {
             ASSERT_TRUE(onlyKindIs<ApiNAFIconChoiceElement>(definition));
             const auto& choices = std::get<ApiNAFIconChoiceElement>(mainOf(definition)[0].value).choices;
             ASSERT_EQ(choices.size(), 3u);
             ASSERT_TRUE(choices[0].icon.has_value());
             EXPECT_FALSE(choices[0].icon->unselected);
             EXPECT_FALSE(choices[0].icon->selected);
             ASSERT_TRUE(choices[1].icon->selected.has_value());
             EXPECT_TRUE(choices[1].icon->selected->empty());
             EXPECT_FALSE(choices[2].icon);
         }},
    });
}

// Optional texts that are null or absent both decode to `nullopt`, and stray keys of another
// element kind are ignored.
TEST(FormDocument, OptionalTextsAbsentOrNullAreNone) {
    runCases({
        {"NPS labels null or absent",
         mainElements(
             {withMember(kNps, "defaultContent", json::parse(R"({"questionText":"Q","leftLabel":null})"))}),
         [](const ApiNAFDefinition& definition) {
             ASSERT_TRUE(onlyKindIs<ApiNAFNpsElement>(definition));
             const auto& texts = std::get<ApiNAFNpsElement>(mainOf(definition)[0].value).defaultContent;
             EXPECT_EQ(texts.leftLabel, std::nullopt);
             EXPECT_EQ(texts.rightLabel, std::nullopt);
         }},
        {"open-text placeholder absent",
         mainElements({withMember(kOpenText, "defaultContent", json::parse(R"({"questionText":"Q"})"))}),
         [](const ApiNAFDefinition& definition) {
             ASSERT_TRUE(onlyKindIs<ApiNAFOpenTextElement>(definition));
             EXPECT_EQ(
                 std::get<ApiNAFOpenTextElement>(mainOf(definition)[0].value).defaultContent.placeholder,
                 std::nullopt);
         }},
        {"keys of another kind beside its own are ignored",
         mainElements({withMember(kDescriptive, "answerType", "NOT_A_TYPE")}),
         [](const ApiNAFDefinition& definition) {
             EXPECT_TRUE(onlyKindIs<ApiNAFDescriptiveTextElement>(definition));
         }},
    });
}

// Footers are strict. Absent or null means no footer, but any malformed footer, including a
// main-area kind in it, fails the whole document at its exact path.
TEST(FormDocument, FootersAreStrict) {
    runCases({
        {"footer absent", [](json& d) { pageOf(d).erase("footer"); },
         [](const ApiNAFDefinition& definition) { EXPECT_FALSE(definition.pages.at(0).footer); }},
        {"footer null", [](json& d) { pageOf(d)["footer"] = nullptr; },
         [](const ApiNAFDefinition& definition) { EXPECT_FALSE(definition.pages.at(0).footer); }},
        {"footer with an empty list", [](json& d) { pageOf(d)["footer"]["elements"] = json::array(); },
         [](const ApiNAFDefinition& definition) {
             ASSERT_TRUE(definition.pages.at(0).footer.has_value());
             EXPECT_TRUE(definition.pages.at(0).footer->elements.empty());
         }},
        {"footer button as sent", [](json&) {},
         [](const ApiNAFDefinition& definition) {
             const auto& elements = definition.pages.at(0).footer.value().elements;
             ASSERT_EQ(elements.size(), 1u);
             const auto& button = std::get<ApiNAFAdvanceButtonElement>(elements[0].value);
             EXPECT_EQ(button.elementId, "B1");
             EXPECT_EQ(button.defaultContent.submit, "Next");
             EXPECT_EQ(button.localizedContent.at("DE").submit, "Weiter");
         }},
        {"an empty footer object", [](json& d) { pageOf(d)["footer"] = json::object(); }, nullptr,
         "nativeAppFeedback2Definition.structure.pages[0].footer.elements"},
        {"a footer that is a list", [](json& d) { pageOf(d)["footer"] = json::array(); }, nullptr,
         "nativeAppFeedback2Definition.structure.pages[0].footer"},
        {"footer elements of the wrong type",
         [](json& d) { pageOf(d)["footer"]["elements"] = "ADVANCE_BUTTON"; }, nullptr,
         "nativeAppFeedback2Definition.structure.pages[0].footer.elements"},
        {"a footer element of a main-area kind",
         [](json& d) { pageOf(d)["footer"]["elements"][0] = json::parse(kNps); }, nullptr,
         "nativeAppFeedback2Definition.structure.pages[0].footer.elements[0]"},
        {"a button without its default content",
         [](json& d) { pageOf(d)["footer"]["elements"][0].erase("defaultContent"); }, nullptr,
         "nativeAppFeedback2Definition.structure.pages[0].footer.elements[0].defaultContent"},
        {"a button whose default content lacks its label",
         [](json& d) { pageOf(d)["footer"]["elements"][0]["defaultContent"] = json::object(); }, nullptr,
         "nativeAppFeedback2Definition.structure.pages[0].footer.elements[0].defaultContent.submit"},
    });
}

// Outside the main elements, faults fail the document with their path, and unknown keys are
// ignored.
TEST(FormDocument, TheRestOfTheDocumentIsStrict) {
    runCases({
        {"survey connection null", [](json& d) { definitionOf(d)["surveyConnection"] = nullptr; },
         [](const ApiNAFDefinition& definition) { EXPECT_TRUE(definition.surveyConnection.isNull()); }},
        {"survey connection absent", [](json& d) { definitionOf(d).erase("surveyConnection"); }, nullptr,
         "nativeAppFeedback2Definition.surveyConnection"},
        {"survey connection of any shape",
         [](json& d) {
             definitionOf(d)["surveyConnection"] = json::array({1, "x"});
         },
         [](const ApiNAFDefinition& definition) {
             EXPECT_EQ(definition.surveyConnection,
                       AnyJSONValue::array({AnyJSONValue::integer(1), AnyJSONValue::string("x")}));
         }},
        {"no pages", [](json& d) { definitionOf(d)["structure"]["pages"] = json::array(); },
         [](const ApiNAFDefinition& definition) {
             EXPECT_EQ(definition.nativeAppFeedbackId, "NAF_1");
             EXPECT_TRUE(definition.pages.empty());
         }},
        {"two pages of the same id keep their order",
         [](json& d) {
             // Page 0 is copied and appended, so both pages carry id `P1`; they are kept in order,
             // not merged.
             json second = pageOf(d);
             second["main"]["elements"] = json::array({json::parse(kOpenText)});
             definitionOf(d)["structure"]["pages"].push_back(second);
         },
         [](const ApiNAFDefinition& definition) {
             ASSERT_EQ(definition.pages.size(), 2u);
             EXPECT_EQ(definition.pages[0].pageId, "P1");
             EXPECT_EQ(definition.pages[1].pageId, "P1");
             EXPECT_TRUE(std::holds_alternative<ApiNAFOpenTextElement>(mainOf(definition, 1).at(0).value));
         }},
        {"unknown keys at every level are ignored",
         [](json& d) {
             d["extra"] = 1;
             // The decoded id is read from `nativeAppFeedback2Id`, so a number under the older key
             // is just an unknown key.
             definitionOf(d)["nativeAppFeedbackId"] = 5;
             definitionOf(d)["structure"]["layout"] = "x";
             pageOf(d)["title"] = json::object();
             pageOf(d)["main"]["style"] = json::array();
             definitionOf(d)["theme"]["fonts"] = 1;
             definitionOf(d)["theme"]["colorTheme"]["light"]["shadow"] = 1;
         },
         [](const ApiNAFDefinition& definition) { EXPECT_TRUE(onlyKindIs<ApiNAFNpsElement>(definition)); }},
        {"a colour text that is no colour still decodes",
         [](json& d) { definitionOf(d)["theme"]["colorTheme"]["dark"]["outline"] = "not a colour"; },
         [](const ApiNAFDefinition& definition) {
             // Colour texts are kept as sent at decoding; nothing here checks that they are
             // colours.
             EXPECT_EQ(definition.theme.colorTheme.dark.outline, "not a colour");
             EXPECT_EQ(definition.theme.colorTheme.light.inputSurface, "#FFFFFF");
         }},
        {"the id key in another letter case",
         [](json& d) {
             // Key matching is case-sensitive, so the id under a differently cased key counts as
             // missing.
             definitionOf(d)["NativeAppFeedback2Id"] = definitionOf(d)["nativeAppFeedback2Id"];
             definitionOf(d).erase("nativeAppFeedback2Id");
         },
         nullptr, "nativeAppFeedback2Definition.nativeAppFeedback2Id"},
        {"the id under the first version's key",
         [](json& d) {
             definitionOf(d)["nativeAppFeedbackId"] = "NAF_1";
             definitionOf(d).erase("nativeAppFeedback2Id");
         },
         nullptr, "nativeAppFeedback2Definition.nativeAppFeedback2Id"},
        {"the definition under the first version's key",
         [](json& d) {
             // The definition must sit under `nativeAppFeedback2Definition`; the older key alone
             // fails the document.
             d["nativeAppFeedbackDefinition"] = definitionOf(d);
             d.erase("nativeAppFeedback2Definition");
         },
         nullptr, "nativeAppFeedback2Definition"},
        {"an id that is a number", [](json& d) { definitionOf(d)["nativeAppFeedback2Id"] = 1; }, nullptr,
         "nativeAppFeedback2Definition.nativeAppFeedback2Id"},
        {"no structure", [](json& d) { definitionOf(d).erase("structure"); }, nullptr,
         "nativeAppFeedback2Definition.structure"},
        {"a structure that is a list", [](json& d) { definitionOf(d)["structure"] = json::array(); }, nullptr,
         "nativeAppFeedback2Definition.structure"},
        {"pages null", [](json& d) { definitionOf(d)["structure"]["pages"] = nullptr; }, nullptr,
         "nativeAppFeedback2Definition.structure.pages"},
        {"a page without main", [](json& d) { pageOf(d).erase("main"); }, nullptr,
         "nativeAppFeedback2Definition.structure.pages[0].main"},
        {"a page whose main is null", [](json& d) { pageOf(d)["main"] = nullptr; }, nullptr,
         "nativeAppFeedback2Definition.structure.pages[0].main"},
        {"a page id that is a number", [](json& d) { pageOf(d)["pageId"] = 1; }, nullptr,
         "nativeAppFeedback2Definition.structure.pages[0].pageId"},
        {"no theme", [](json& d) { definitionOf(d).erase("theme"); }, nullptr,
         "nativeAppFeedback2Definition.theme"},
        {"no colour theme", [](json& d) { definitionOf(d)["theme"].erase("colorTheme"); }, nullptr,
         "nativeAppFeedback2Definition.theme.colorTheme"},
        {"a dark palette without its input surface",
         [](json& d) { definitionOf(d)["theme"]["colorTheme"]["dark"].erase("inputSurface"); }, nullptr,
         "nativeAppFeedback2Definition.theme.colorTheme.dark.inputSurface"},
        {"a light colour given as a number",
         [](json& d) { definitionOf(d)["theme"]["colorTheme"]["light"]["accent"] = 0xFFFFFF; }, nullptr,
         "nativeAppFeedback2Definition.theme.colorTheme.light.accent"},
        {"a document that is a list", [](json& d) { d = json::array({d}); }, nullptr, ""},
    });
}

// Descriptions print the case name and its labelled, quoted value. Both element decoding errors
// print `unsupportedType` without a label.
TEST(FormErrors, EachErrorDescribesItsCaseAndValues) {
    struct Case {
        std::string description;
        const char* expected;
    };
    // The expected strings are raw, so `\"` and `\n` in them are the escapes that `description()`
    // writes for the quote and newline in the input.
    const std::vector<Case> cases{
        {NAFMappingError::emptyPage("P1").description(), R"(emptyPage(pageId: "P1"))"},
        {NAFMappingError::emptyForm("F \"1\"").description(), R"(emptyForm(formId: "F \"1\""))"},
        {NAFMappingError::invalidThemeColor("#12\n").description(), R"(invalidThemeColor(hex: "#12\n"))"},
        {ApiNAFElementDecodingError{"RATING"}.description(), R"(unsupportedType("RATING"))"},
        {ApiNAFFooterElementDecodingError{"NPS"}.description(), R"(unsupportedType("NPS"))"},
        {AnyJSONValueDecodingError{}.description(), "Unsupported JSON value"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.description, c.expected);

    // A footer element of another kind fails the document with its error, where it stands.
    json document = baseDocument();
    // The NPS is appended after the base button, so the failure names `elements[1]`.
    pageOf(document)["footer"]["elements"].push_back(json::parse(kNps));
    auto log = std::make_shared<tvmtest::RecordingLog>();
    EXPECT_FALSE(decode<ApiNAFDefinitionResponse>(document.dump(), log).has_value());
    const auto lines = log->linesWith("JSON decoding failed");
    ASSERT_EQ(lines.size(), 1u);
    // The single metadata pair is `error`, holding the member path, `": "` and the error's
    // description.
    EXPECT_EQ(lines[0].metadata,
              (LogMetadata{{"error",
                            "nativeAppFeedback2Definition.structure.pages[0].footer.elements[1]: "
                            "unsupportedType(\"NPS\")"}}));
}
