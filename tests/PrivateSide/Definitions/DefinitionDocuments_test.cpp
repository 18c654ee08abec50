/*
 * Checks that JSON documents decode into the SDK configuration response and into the intercept
 * definition either whole or not at all. Each table test hands its cases to runCases, which
 * decodes every text through decode with a fresh RecordingLog. A case with a check must succeed
 * and write nothing. A case without one must give ApiError::decodingError and exactly one "JSON
 * decoding failed" line whose first metadata value starts with the failing member's path. The
 * node, conditionOf and operandOf helpers reach into the evaluation node keyed "E", where the
 * condition cases put their condition. Two further tests bound the depth of condition trees and
 * the processor time taken by documents with ten thousand entries.
 */
#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "PrivateSide/Definitions/ApiInterceptDefinition.hpp"
#include "PrivateSide/Definitions/ApiSdkConfigResponse.hpp"
#include "support/DefinitionsTestSupport.hpp"

using namespace tvm;
using namespace definitionstest;

namespace {

// The processor time a wide document may take to decode under the sanitizers. An optimised build takes
// some 40 ms, AddressSanitizer about 1.5 s and ThreadSanitizer 3 to 6 s on a loaded machine; before
// decoding was linear it took 1.2 s optimised and tens of seconds under the sanitizers.
#if defined(__SANITIZE_THREAD__)
constexpr std::chrono::milliseconds kWideDocumentBound{12000};
#else
// Used by every build without ThreadSanitizer, AddressSanitizer builds included; each of the two
// wide documents is held to this bound on its own, not their sum.
constexpr std::chrono::milliseconds kWideDocumentBound{4000};
#endif

// The calling thread's processor time, which the neighbours on a shared machine do not inflate.
std::chrono::nanoseconds threadTime() {
    // Zero-initialised so that every field is defined before clock_gettime fills it in.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Joins whole seconds and the nanosecond remainder into one duration; tv_sec 2 with tv_nsec
    // 500000000 gives 2500000000 ns. Only the difference between two readings is used, so where
    // the clock starts does not matter.
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// One row of a decoding table. A row that has a check must decode; a row without one must fail,
// and its where text is matched against the start of the failure message.
template <typename Document>
struct DocumentCase {
    const char* name;
    std::string json;
    std::function<void(const Document&)> check;  // none: the whole document must fail
    const char* where = "";                      // the member the failure names, when it fails
};

/// Decodes every case; a failing one must give `decodingError` with exactly one line, a decoding one no
/// line and what its check expects.
template <typename Document>
void runCases(const std::vector<DocumentCase<Document>>& cases) {
    for (const auto& c : cases) {
        // Labels any failure with the case name, because one test runs many cases through the same
        // assertions.
        SCOPED_TRACE(c.name);
        // Well-formed JSON, so that a failure can only come from the document's own shape.
        ASSERT_TRUE(nlohmann::json::accept(c.json)) << c.json;
        // A new log for each case, so the count of failure lines below refers to this case alone.
        auto log = std::make_shared<tvmtest::RecordingLog>();
        const auto decoded = decode<Document>(c.json, log);
        // Only the presence of a check decides between the success and failure branches; where is
        // ignored on success.
        if (c.check) {
            ASSERT_TRUE(decoded.has_value()) << c.json;
            // A successful decode must leave the log empty, not merely free of failure lines.
            EXPECT_TRUE(log->lines().empty());
            c.check(*decoded);
        } else {
            ASSERT_FALSE(decoded.has_value()) << c.json;
            // Every failure, whatever member caused it, collapses into the same decodingError
            // value, so the member is told apart only through the log line.
            EXPECT_EQ(decoded.error(), ApiError::decodingError());
            // Exactly one matching line means the whole document failed once; a document with two
            // bad members must still produce just one line.
            const auto lines = log->linesWith("JSON decoding failed");
            ASSERT_EQ(lines.size(), 1u);
            // An empty where skips the prefix check, as in the "not an object" case, which
            // therefore only checks the error value and the line count.
            if (*c.where != '\0') {
                // The message is the second element of the line's first metadata pair; at(0)
                // throws when the line carries no metadata, and the test then fails.
                const std::string& error = lines[0].metadata.at(0).second;
                // rfind from position 0 is a prefix test. For where "interceptsList", a message
                // that starts "interceptsList[1].interceptName: " does not match, because the
                // character after the name is "[" rather than ": ".
                EXPECT_EQ(error.rfind(std::string(c.where) + ": ", 0), 0u) << error;
            }
        }
    }
}

// std::get throws std::bad_variant_access when the node decoded to another kind, and at throws for
// a missing key; either one fails the calling test.
template <typename Kind>
const Kind& node(const ApiInterceptDefinition& definition, const std::string& key) {
    return std::get<Kind>(definition.evaluationLogic.nodes.at(key).value);
}

const ApiNodeCondition& conditionOf(const ApiInterceptDefinition& definition) {
    // value() throws when the "E" node carries no condition, so the condition cases rely on the
    // definition builder placing its condition there.
    return node<ApiEvaluationNode>(definition, "E").condition.value();
}

const ApiOperand& operandOf(const ApiInterceptDefinition& definition) {
    // Unwraps two levels, first the node's condition tree and then the comparison held at the
    // tree's root, and returns that comparison's operand.
    return conditionOf(definition).condition.value().operand;
}

std::string config(const std::string& members) {
    return "{" + members + "}";
}

// A complete intercept entry that the list cases reuse; the first case checks its values n, a and
// 3.
constexpr const char* kEntry = R"({"interceptName":"n","interceptId":"a","interceptRevision":3})";

}  // namespace

TEST(SdkConfigDocument, DecodesOrFailsAsAWhole) {
    // The four members the response needs; the first case appends unknown members to them, and the
    // others spell out their own variants.
    const std::string valid =
        R"("brandId":"B","projectId":"P","brandDc":"fra1","interceptsList":[)" + std::string(kEntry) + "]";
    runCases<ApiSdkConfigResponse>({
        {"extra members are ignored", config(valid + R"(,"extra":{"x":[1]},"brandDc2":null)"),
         [](const ApiSdkConfigResponse& c) {
             // The unknown members extra and brandDc2 are skipped, the null one included, and they
             // leave the known members intact.
             EXPECT_EQ(c.brandId, "B");
             EXPECT_EQ(c.projectId, "P");
             EXPECT_EQ(c.brandDc, "fra1");
             ASSERT_EQ(c.interceptsList.size(), 1u);
             EXPECT_EQ(c.interceptsList[0].interceptName, "n");
             EXPECT_EQ(c.interceptsList[0].interceptId, "a");
             EXPECT_EQ(c.interceptsList[0].interceptRevision, 3);
         }},
        {"an empty list", config(R"("brandId":"","projectId":"","brandDc":"","interceptsList":[])"),
         [](const ApiSdkConfigResponse& c) { EXPECT_TRUE(c.interceptsList.empty()); }},
        {"an intercept listed twice stays twice, in order",
         config(R"("brandId":"B","projectId":"P","brandDc":"d","interceptsList":[)"
                R"({"interceptName":"x","interceptId":"a","interceptRevision":-2},)"
                R"({"interceptName":"y","interceptId":"a","interceptRevision":0}])"),
         [](const ApiSdkConfigResponse& c) {
             // Both entries share the id "a" and survive as two entries in the order sent; the
             // revisions -2 and 0 are accepted as they are.
             ASSERT_EQ(c.interceptsList.size(), 2u);
             EXPECT_EQ(c.interceptsList[0].interceptName, "x");
             EXPECT_EQ(c.interceptsList[0].interceptRevision, -2);
             EXPECT_EQ(c.interceptsList[1].interceptName, "y");
         }},
        {"brandDc missing", config(R"("brandId":"B","projectId":"P","interceptsList":[])"), nullptr,
         "brandDc"},
        {"brandDc null", config(R"("brandId":"B","projectId":"P","brandDc":null,"interceptsList":[])"),
         nullptr, "brandDc"},
        {"brandId in other letter case",
         config(R"("BrandId":"B","projectId":"P","brandDc":"d","interceptsList":[])"), nullptr, "brandId"},
        {"a number where a text is expected",
         config(R"("brandId":7,"projectId":"P","brandDc":"d","interceptsList":[])"), nullptr, "brandId"},
        {"revision given as digits in a text",
         config(
             R"("brandId":"B","projectId":"P","brandDc":"d","interceptsList":[{"interceptName":"n","interceptId":"a","interceptRevision":"3"}])"),
         nullptr, "interceptsList[0].interceptRevision"},
        {"revision with a fraction",
         config(
             R"("brandId":"B","projectId":"P","brandDc":"d","interceptsList":[{"interceptName":"n","interceptId":"a","interceptRevision":3.5}])"),
         nullptr, "interceptsList[0].interceptRevision"},
        {"one entry without a name fails the others too",
         config(R"("brandId":"B","projectId":"P","brandDc":"d","interceptsList":[)" + std::string(kEntry) +
                R"(,{"interceptId":"b","interceptRevision":1}])"),
         nullptr, "interceptsList[1].interceptName"},
        {"the list is an object",
         config(R"("brandId":"B","projectId":"P","brandDc":"d","interceptsList":{})"), nullptr,
         "interceptsList"},
        {"not an object", "[]", nullptr, ""},
    });
}

TEST(InterceptDefinitionDocument, TopLevelActionsAndEmbeddedData) {
    // Builds a definition with an empty node map around the given action and embedded-data lists.
    // A third argument replaces the status and revision pair, which lets a case test those two
    // members.
    const auto document = [](const std::string& actions, const std::string& embedded,
                             const std::string& statusAndRevision =
                                 R"("interceptStatus":"ACTIVE","interceptRevision":7)") {
        // The texts are joined as they stand, so every argument must already be valid JSON for its
        // member.
        return R"({"interceptId":"I","projectId":"P",)" + statusAndRevision +
               R"(,"evaluationLogic":{"nodes":{}},"actions":)" + actions + R"(,"embeddedData":)" + embedded +
               "}";
    };
    // The extra member "x" inside sourceData is ignored, as the first test shows for top-level
    // members.
    const std::string embedded =
        R"([{"sourceData":{"key":"plan","valueType":"BOOLEAN","x":1},"destinationEmbeddedData":{"key":"ed"}}])";
    runCases<ApiInterceptDefinition>({
        {"empty lists and an empty node map", document("[]", "[]"),
         [](const ApiInterceptDefinition& d) {
             EXPECT_EQ(d.interceptId, "I");
             EXPECT_EQ(d.projectId, "P");
             // The revision comes from the default statusAndRevision argument, which gives 7.
             EXPECT_EQ(d.interceptRevision, 7);
             EXPECT_EQ(d.interceptStatus, "ACTIVE");
             EXPECT_TRUE(d.evaluationLogic.nodes.empty());
             EXPECT_TRUE(d.actions.empty());
             EXPECT_TRUE(d.embeddedData.empty());
         }},
        {"any action type text is kept as sent",
         document(R"([{"actionType":"whatever Type","actionId":"a1"},{"actionType":"","actionId":""}])",
                  "[]"),
         [](const ApiInterceptDefinition& d) {
             // Action types are not checked while decoding: both "whatever Type" and the empty
             // text are kept.
             ASSERT_EQ(d.actions.size(), 2u);
             EXPECT_EQ(d.actions[0].actionType, "whatever Type");
             EXPECT_EQ(d.actions[0].actionId, "a1");
             EXPECT_EQ(d.actions[1].actionType, "");
         }},
        {"an embedded-data entry", document("[]", embedded),
         [](const ApiInterceptDefinition& d) {
             ASSERT_EQ(d.embeddedData.size(), 1u);
             EXPECT_EQ(d.embeddedData[0].sourceData.key, "plan");
             // Only the exact upper-case "BOOLEAN" selects the boolean value type; "boolean",
             // "BOOLEAN " and the operand-only "INTEGER" are refused below with the path of
             // valueType.
             EXPECT_EQ(d.embeddedData[0].sourceData.valueType,
                       ApiEmbeddedData::ApiEmbeddedDataValueType::boolean);
             EXPECT_EQ(d.embeddedData[0].destinationEmbeddedData.key, "ed");
         }},
        {"an empty status", document("[]", "[]", R"("interceptStatus":"","interceptRevision":0)"),
         [](const ApiInterceptDefinition& d) { EXPECT_EQ(d.interceptStatus, ""); }},
        {"a null status", document("[]", "[]", R"("interceptStatus":null,"interceptRevision":7)"), nullptr,
         "interceptStatus"},
        {"the revision as a text", document("[]", "[]", R"("interceptStatus":"A","interceptRevision":"7")"),
         nullptr, "interceptRevision"},
        {"no embedded data",
         R"({"interceptId":"I","projectId":"P","interceptRevision":1,"evaluationLogic":{"nodes":{}},"actions":[],"interceptStatus":"A"})",
         nullptr, "embeddedData"},
        {"an action without its type", document(R"([{"actionId":"a1"}])", "[]"), nullptr,
         "actions[0].actionType"},
        {"an action without its id", document(R"([{"actionType":"NativeAppFeedback2"}])", "[]"), nullptr,
         "actions[0].actionId"},
        {"a value type in lower case",
         document(
             "[]",
             R"([{"sourceData":{"key":"k","valueType":"boolean"},"destinationEmbeddedData":{"key":"e"}}])"),
         nullptr, "embeddedData[0].sourceData.valueType"},
        {"a value type with a blank",
         document(
             "[]",
             R"([{"sourceData":{"key":"k","valueType":"BOOLEAN "},"destinationEmbeddedData":{"key":"e"}}])"),
         nullptr, "embeddedData[0].sourceData.valueType"},
        {"a value type only operands know",
         document(
             "[]",
             R"([{"sourceData":{"key":"k","valueType":"INTEGER"},"destinationEmbeddedData":{"key":"e"}}])"),
         nullptr, "embeddedData[0].sourceData.valueType"},
        {"an entry without its destination",
         document("[]", R"([{"sourceData":{"key":"k","valueType":"STRING"}}])"), nullptr,
         "embeddedData[0].destinationEmbeddedData"},
    });
}

TEST(InterceptDefinitionDocument, NodeKindsAndTheirMembers) {
    // The type text is matched without regard to letter case, and it alone decides which node
    // alternative is built; members of the other kinds are not read.
    runCases<ApiInterceptDefinition>({
        {"the type selects the kind in any letter case",
         definitionWithNodes(R"({"i":{"type":"init","id":"x"},"l":{"type":"LoGiC","id":"l"},)"
                             R"("a":{"type":"Action","id":"a"},"n":{"type":"native_alert","id":"n"},)"
                             R"("e":{"type":"evaluation","id":"e"}})"),
         [](const ApiInterceptDefinition& d) {
             // The id is taken as sent, "x" here under the key "i"; at this stage nothing ties an
             // id to its key.
             EXPECT_EQ(node<ApiInitNode>(d, "i").id, "x");
             // Optional members that are missing decode as absent, not as empty lists or maps.
             EXPECT_FALSE(node<ApiInitNode>(d, "i").nextNodes.has_value());
             EXPECT_FALSE(node<ApiLogicNode>(d, "l").logicType.has_value());
             const auto& action = node<ApiActionNode>(d, "a");
             EXPECT_FALSE(action.actionId.has_value());
             EXPECT_FALSE(action.actionType.has_value());
             const auto& alert = node<ApiNativeAlertNode>(d, "n");
             EXPECT_FALSE(alert.buttons.has_value());
             EXPECT_FALSE(alert.localizedTexts.has_value());
             EXPECT_FALSE(node<ApiEvaluationNode>(d, "e").condition.has_value());
         }},
        {"a type that names no kind, with a blank or unlisted",
         definitionWithNodes(R"({"b":{"type":" ACTION"},"u":{"type":"Teleport"}})"),
         [](const ApiInterceptDefinition& d) {
             // An unmatched type still decodes, as ApiUnknownNode with its text kept, a leading
             // blank included; it is refused only when mapped, as unknownNodeType.
             EXPECT_EQ(node<ApiUnknownNode>(d, "b").type, " ACTION");
             EXPECT_EQ(node<ApiUnknownNode>(d, "u").type, "Teleport");
         }},
        {"members of another kind are ignored",
         definitionWithNodes(
             R"({"a":{"type":"ACTION","id":"a","actionId":"x","actionType":"T","logicType":7,"buttons":"no"}})"),
         [](const ApiInterceptDefinition& d) {
             // logicType 7 and buttons "no" would fail for their own kinds, but an action node
             // never reads them, so the document decodes.
             EXPECT_EQ(node<ApiActionNode>(d, "a").actionId, "x");
             EXPECT_EQ(node<ApiActionNode>(d, "a").actionType, "T");
         }},
        {"null lists are absent",
         definitionWithNodes(
             R"({"l":{"type":"LOGIC","id":"l","logicType":"or","previousNodes":["a","b"],"nextNodes":null}})"),
         [](const ApiInterceptDefinition& d) {
             const auto& logic = node<ApiLogicNode>(d, "l");
             EXPECT_EQ(logic.logicType, "or");
             EXPECT_EQ(logic.previousNodes, (std::vector<std::string>{"a", "b"}));
             // A null list is treated as absent, so it cannot be told apart from a missing member.
             EXPECT_FALSE(logic.nextNodes.has_value());
         }},
        {"a native alert with its buttons, styles and texts",
         definitionWithNodes(
             R"({"n":{"type":"NATIVE_ALERT","id":"n","interactionToNodeMapping":{"b1":["x","y"]},)"
             R"("buttons":[{"id":"b1"},{"id":"b2","style":{"variant":"cancel","tint":{"tintConfig":)"
             R"({"isAutomatic":false,"darkModeColor":"#000000","lightModeColor":"#FFFFFF"}}}}],)"
             R"("localizedTexts":{"default":{"title":"T"},"locales":{"de":{"title":"D"}}}}})"),
         [](const ApiInterceptDefinition& d) {
             const auto& alert = node<ApiNativeAlertNode>(d, "n");
             // interactionToNodeMapping keeps each button id with its list of target nodes in the
             // order sent.
             EXPECT_EQ(alert.interactionToNodeMapping->at("b1"), (std::vector<std::string>{"x", "y"}));
             ASSERT_EQ(alert.buttons->size(), 2u);
             EXPECT_EQ((*alert.buttons)[0].id, "b1");
             // A button without a style has it absent; the second button below nests style, tint
             // and tintConfig.
             EXPECT_FALSE((*alert.buttons)[0].style.has_value());
             const auto& config = (*alert.buttons)[1].style->tint->tintConfig.value();
             EXPECT_EQ((*alert.buttons)[1].style->variant, "cancel");
             EXPECT_EQ(config.isAutomatic, false);
             EXPECT_EQ(config.darkModeColor, "#000000");
             EXPECT_EQ(config.lightModeColor, "#FFFFFF");
             // The JSON member "default" is stored in defaultTexts, and its presence is required:
             // the "texts without their default set" case fails at localizedTexts.default.
             EXPECT_EQ(alert.localizedTexts->defaultTexts.at("title"), "T");
             EXPECT_EQ(alert.localizedTexts->locales->at("de").at("title"), "D");
         }},
        {"a type that is a number", definitionWithNodes(R"({"u":{"type":3}})"), nullptr,
         "evaluationLogic.nodes.u.type"},
        {"a node without a type", definitionWithNodes(R"({"u":{"id":"u"}})"), nullptr,
         "evaluationLogic.nodes.u.type"},
        {"an evaluation node without its id",
         definitionWithNodes(R"({"e":{"type":"EVALUATION","evaluationType":"SAMPLING"}})"), nullptr,
         "evaluationLogic.nodes.e.id"},
        {"a known kind with a bad member does not fall back",
         definitionWithNodes(R"({"a":{"type":"ACTION","id":"a","actionId":5}})"), nullptr,
         "evaluationLogic.nodes.a.actionId"},
        {"a list holding null",
         definitionWithNodes(R"({"i":{"type":"INIT","id":"i","nextNodes":["a",null]}})"), nullptr,
         "evaluationLogic.nodes.i.nextNodes[1]"},
        {"texts without their default set",
         definitionWithNodes(R"({"n":{"type":"NATIVE_ALERT","id":"n","localizedTexts":{"locales":{}}}})"),
         nullptr, "evaluationLogic.nodes.n.localizedTexts.default"},
        {"a button without its id",
         definitionWithNodes(R"({"n":{"type":"NATIVE_ALERT","id":"n","buttons":[{"style":{}}]}})"), nullptr,
         "evaluationLogic.nodes.n.buttons[0].id"},
        {"isAutomatic as a text",
         definitionWithNodes(
             R"({"n":{"type":"NATIVE_ALERT","id":"n","buttons":[{"id":"b","style":{"tint":{"tintConfig":{"isAutomatic":"true"}}}}]}})"),
         nullptr, "evaluationLogic.nodes.n.buttons[0].style.tint.tintConfig.isAutomatic"},
        {"a node that is not an object", definitionWithNodes(R"({"x":[]})"), nullptr,
         "evaluationLogic.nodes.x"},
    });
}

TEST(InterceptDefinitionDocument, ConditionsAndOperands) {
    // Wraps one operand in a leaf condition and places that in the definition's "E" node, so
    // operandOf reaches it.
    const auto withOperand = [](const std::string& operand) {
        return definitionWithCondition(leafWithOperand(operand));
    };
    runCases<ApiInterceptDefinition>({
        {"INTEGER 5", withOperand(R"({"valueType":"INTEGER","value":5})"),
         [](const ApiInterceptDefinition& d) {
             // The value type picks the alternative: INTEGER with 5 gives Int holding 5 and
             // carries the value type alongside.
             EXPECT_EQ(operandOf(d), (ApiOperand{ApiOperand::Int{5, ApiOperandValueType::integer}}));
         }},
        {"DOUBLE takes an integral number", withOperand(R"({"valueType":"DOUBLE","value":5})"),
         [](const ApiInterceptDefinition& d) {
             // DOUBLE accepts the integral JSON number 5 and stores 5.0, while INTEGER refuses 5.5
             // below.
             EXPECT_EQ(operandOf(d), (ApiOperand{ApiOperand::Double{5.0, ApiOperandValueType::doubleValue}}));
         }},
        {"BOOLEAN true, value before its type", withOperand(R"({"value":true,"valueType":"BOOLEAN"})"),
         [](const ApiInterceptDefinition& d) {
             // The order of members does not matter; the value may come before the valueType that
             // decides how it is read.
             EXPECT_EQ(operandOf(d), (ApiOperand{ApiOperand::Bool{true, ApiOperandValueType::boolean}}));
         }},
        {"DATE keeps any text unparsed", withOperand(R"({"valueType":"DATE","value":"not a date"})"),
         [](const ApiInterceptDefinition& d) {
             // DATE values are stored as text without parsing, which is why "not a date" decodes
             // here and is refused only when mapped.
             EXPECT_EQ(operandOf(d),
                       (ApiOperand{ApiOperand::String{"not a date", ApiOperandValueType::date}}));
         }},
        {"a leaf keeps its texts as sent",
         definitionWithCondition(
             R"({"type":"cOnDiTiOn","condition":{"property":"Plan","operator":"eq","operand":{"valueType":"STRING","value":""}}})"),
         [](const ApiInterceptDefinition& d) {
             const auto& condition = conditionOf(d);
             // The condition type and the operator keep their letter case as sent; this stage does
             // not normalise them.
             EXPECT_EQ(condition.type, "cOnDiTiOn");
             EXPECT_FALSE(condition.children.has_value());
             EXPECT_EQ(condition.condition->property, "Plan");
             EXPECT_EQ(condition.condition->op, "eq");
         }},
        {"a joining node without a comparison, children null or empty",
         definitionWithCondition(
             R"({"type":"OR","children":[{"type":"AND","children":null},{"type":"x","children":[]}]})"),
         [](const ApiInterceptDefinition& d) {
             const auto& condition = conditionOf(d);
             // A joining node may have no comparison; null children decode as absent and [] as an
             // empty list, so the two stay distinct.
             EXPECT_FALSE(condition.condition.has_value());
             ASSERT_EQ(condition.children->size(), 2u);
             EXPECT_FALSE((*condition.children)[0].children.has_value());
             EXPECT_TRUE((*condition.children)[1].children->empty());
         }},
        {"INTEGER as digits in a text", withOperand(R"({"valueType":"INTEGER","value":"5"})"), nullptr,
         "evaluationLogic.nodes.E.condition.condition.operand.value"},
        {"INTEGER with a fraction", withOperand(R"({"valueType":"INTEGER","value":5.5})"), nullptr,
         "evaluationLogic.nodes.E.condition.condition.operand.value"},
        {"INTEGER beyond 64 bits", withOperand(R"({"valueType":"INTEGER","value":9223372036854775808})"),
         nullptr, "evaluationLogic.nodes.E.condition.condition.operand.value"},
        {"BOOLEAN as 1", withOperand(R"({"valueType":"BOOLEAN","value":1})"), nullptr,
         "evaluationLogic.nodes.E.condition.condition.operand.value"},
        {"STRING as a number", withOperand(R"({"valueType":"STRING","value":5})"), nullptr,
         "evaluationLogic.nodes.E.condition.condition.operand.value"},
        {"DATE as a number", withOperand(R"({"valueType":"DATE","value":20240501})"), nullptr,
         "evaluationLogic.nodes.E.condition.condition.operand.value"},
        {"a null value", withOperand(R"({"valueType":"STRING","value":null})"), nullptr,
         "evaluationLogic.nodes.E.condition.condition.operand.value"},
        {"no value", withOperand(R"({"valueType":"STRING"})"), nullptr,
         "evaluationLogic.nodes.E.condition.condition.operand.value"},
        {"a value type in lower case", withOperand(R"({"valueType":"integer","value":5})"), nullptr,
         "evaluationLogic.nodes.E.condition.condition.operand.valueType"},
        {"a comparison without its operator",
         definitionWithCondition(
             R"({"type":"CONDITION","condition":{"property":"p","operand":{"valueType":"STRING","value":""}}})"),
         nullptr, "evaluationLogic.nodes.E.condition.condition.operator"},
        {"a condition without its type", definitionWithCondition(R"({"children":[]})"), nullptr,
         "evaluationLogic.nodes.E.condition.type"},
        {"one bad child deep down",
         definitionWithCondition(R"({"type":"AND","children":[{"type":"OR","children":[{"type":5}]}]})"),
         nullptr, "evaluationLogic.nodes.E.condition.children[0].children[0].type"},
    });
}

TEST(InterceptDefinitionDocument, ConditionTreesAreBoundedInDepth) {
    // Through the codec: a tree that fits is read to its leaf; a deep one is refused as a whole, cleanly.
    auto log = std::make_shared<tvmtest::RecordingLog>();
    // nestedCondition(levels) builds a chain of single-child conditions that ends in a comparison
    // on the property "p".
    const auto shallow = decode<ApiInterceptDefinition>(definitionWithCondition(nestedCondition(20)), log);
    ASSERT_TRUE(shallow.has_value());
    // Counts the root as level 1, then follows the only child at each level until a node without
    // children is reached.
    const ApiNodeCondition* level = &conditionOf(*shallow);
    int depth = 1;
    while (level->children) {
        ASSERT_EQ(level->children->size(), 1u);
        level = &level->children->front();
        ++depth;
    }
    // 20 levels means the chain was read completely, down to the leaf.
    EXPECT_EQ(depth, 20);
    EXPECT_EQ(level->condition->property, "p");

    // Both 100 and 5000 levels are beyond what the codec accepts; each must give decodingError and
    // a single failure line, not a crash.
    for (const std::size_t levels : {100u, 5000u}) {
        SCOPED_TRACE(levels);
        // One log serves both depths, so it is cleared before each to keep the count at one per
        // document.
        log->clear();
        const auto deep =
            decode<ApiInterceptDefinition>(definitionWithCondition(nestedCondition(levels)), log);
        ASSERT_FALSE(deep.has_value());
        EXPECT_EQ(deep.error(), ApiError::decodingError());
        EXPECT_EQ(log->count("JSON decoding failed"), 1u);
    }

    // The condition reader keeps its own bound whatever parsed the document.
    const auto atBound = nlohmann::json::parse(nestedCondition(ApiNodeCondition::maximumDepth));
    // Parsing with nlohmann directly bypasses decode, so this checks the condition reader's own
    // limit: maximumDepth levels are accepted and one more throws JsonDecodingFailure, which makes
    // the bound inclusive.
    EXPECT_NO_THROW(JsonValue(atBound).as<ApiNodeCondition>());
    const auto beyond = nlohmann::json::parse(nestedCondition(ApiNodeCondition::maximumDepth + 1));
    EXPECT_THROW(JsonValue(beyond).as<ApiNodeCondition>(), JsonDecodingFailure);
}

// Wide documents decode in time linear in their size (the benchmark shows the ratio); here the two that
// took seconds when each member's end rescanned its container, with a bound that allows for the
// sanitizers.
TEST(WideDocuments, TenThousandNodesOrInterceptsDecodeInLinearTime) {
    // Measures the thread's processor time around a single call; decoding runs on the calling
    // thread, so no work escapes the measurement.
    const auto timed = [](auto decodeOnce) {
        const auto begin = threadTime();
        decodeOnce();
        return threadTime() - begin;
    };
    // One log is shared by both decodes and checked afterwards; any line from either would fail
    // the test.
    auto log = std::make_shared<tvmtest::RecordingLog>();
    // The documents are built before timing starts, so only decoding is measured.
    const std::string nodes = definitionOfManyNodes(10'000);
    const auto nodesTime = timed([&] {
        const auto decoded = decode<ApiInterceptDefinition>(nodes, log);
        ASSERT_TRUE(decoded.has_value());
        // ASSERT inside the lambda leaves only the lambda, so a failed decode is still timed and
        // the bounds below are still checked.
        EXPECT_EQ(decoded->evaluationLogic.nodes.size(), 10'000u);
    });
    const std::string intercepts = configurationOfManyIntercepts(10'000);
    const auto interceptsTime = timed([&] {
        const auto decoded = decode<ApiSdkConfigResponse>(intercepts, log);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->interceptsList.size(), 10'000u);
        // Checking the last entry's id shows the list was read to its end, not just counted.
        EXPECT_EQ(decoded->interceptsList.back().interceptId, "SI_9999");
    });
    EXPECT_TRUE(log->lines().empty());
    // The measured seconds are printed on failure to show how far the decode went over the bound.
    EXPECT_LT(nodesTime, kWideDocumentBound) << std::chrono::duration<double>(nodesTime).count() << " s";
    EXPECT_LT(interceptsTime, kWideDocumentBound)
        << std::chrono::duration<double>(interceptsTime).count() << " s";
}
