/*
 * Tests the step that turns decoded intercept definitions into the engine's model:
 * mapNativeAlertConfig for alert buttons and texts, and InterceptMapper's mapNode, mapIntercept
 * and mapIntercepts. Inputs are produced by decoding JSON with decodeValue, so every case starts
 * from a shape the decoder has already accepted. The fixture gives each test a RecordingLog that
 * is shared with its mapper. Tests compare the error lines written, and a refused intercept must
 * be logged once and left out of the result while the intercepts around it are kept.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "PrivateSide/Definitions/InterceptMapper.hpp"
#include "PrivateSide/Definitions/NativeAlertConfigMapping.hpp"
#include "support/DefinitionsTestSupport.hpp"

using namespace tvm;
using namespace definitionstest;
using Kind = InterceptMappingError::Kind;
using Variant = NativeAlertButtonVariant;

namespace {

// The message of the single lifecycle line written for each intercept that mapIntercepts drops.
const std::string kFailedToMap = "Failed to map intercept due to an unknown or unsupported node type";
const std::string kVariantLine = "Unrecognized NativeAlert button variant: ";

// The full line for an unrecognised button variant; variantLine("Fancy") gives "Unrecognized
// NativeAlert button variant: Fancy, defaulting to DEFAULT".
std::string variantLine(const std::string& text) {
    return kVariantLine + text + ", defaulting to DEFAULT";
}

// Keeps only the messages of error lines, in the order written, so cases can compare them as a
// plain list.
std::vector<std::string> errorMessages(const tvmtest::RecordingLog& log) {
    std::vector<std::string> out;
    for (const auto& line : log.errors()) out.push_back(line.message);
    return out;
}

// Builds a definition from definitionWithNodes with the given nodes and intercept id, then swaps
// its empty action list for the given one.
ApiInterceptDefinition definition(std::string_view nodes, std::string_view id,
                                  std::string_view actions = "[]") {
    std::string text = definitionWithNodes(nodes, id);
    // "actions":[] is 12 characters long, so the replace swaps exactly the first occurrence of
    // that text for the new list.
    text.replace(text.find(R"("actions":[])"), 12, R"("actions":)" + std::string(actions));
    return decodeValue<ApiInterceptDefinition>(text);
}

/// A native-alert node with the given members besides its type and id.
ApiNativeAlertNode alertNode(std::string_view members) {
    // std::get throws if the members make the node decode to another kind, so callers must pass
    // members valid for a native alert.
    return std::get<ApiNativeAlertNode>(
        decodeValue<ApiNode>(R"({"type":"NATIVE_ALERT","id":"n",)" + std::string(members) + "}").value);
}

class DefinitionMappingTest : public ::testing::Test {
protected:
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    // Declared after log, so log is already constructed when the mapper receives it; members are
    // initialised in declaration order.
    InterceptMapper mapper{log};
};

}  // namespace

// The cases fix which refusal wins when several apply. Missing or empty buttons comes before
// missing texts. Missing texts is reported before any variant is read, so "odd" is never logged. A
// second cancel button is found only after earlier variants have been logged.
TEST_F(DefinitionMappingTest, NativeAlertRefusalsComeInTheirOrder) {
    struct Case {
        const char* name;
        const char* node;  // the members of a native-alert node
        Kind error;
        std::vector<std::string> lines;  // variant lines written before the refusal
    };
    const std::vector<Case> cases{
        {"no buttons", R"("localizedTexts":{"default":{}})", Kind::insufficientNativeAlertButtons, {}},
        {"no buttons and no texts", R"("buttons":[])", Kind::insufficientNativeAlertButtons, {}},
        {"no texts, before any variant is read",
         R"("buttons":[{"id":"a","style":{"variant":"odd"}}])",
         Kind::missingNativeAlertLocalizedTexts,
         {}},
        {"two cancel buttons in any letter case",
         R"("buttons":[{"id":"a","style":{"variant":"CANCEL"}},{"id":"b","style":{"variant":"cancel"}}],)"
         R"("localizedTexts":{"default":{}})",
         Kind::multipleCancelButtons,
         {}},
        {"two cancel buttons after an unknown variant",
         R"("buttons":[{"id":"x","style":{"variant":"Fancy"}},{"id":"a","style":{"variant":"Cancel"}},)"
         R"({"id":"b","style":{"variant":"cancel"}}],"localizedTexts":{"default":{}})",
         Kind::multipleCancelButtons,
         {variantLine("Fancy")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins with an empty log because its expected variant lines are compared in
        // full.
        log->clear();
        const auto node = alertNode(c.node);
        const auto mapped = mapNativeAlertConfig(node.buttons, node.localizedTexts, *log);
        ASSERT_FALSE(mapped.has_value());
        EXPECT_EQ(mapped.error().kind(), c.error);
        // For "two cancel buttons after an unknown variant", the line for "Fancy" is written
        // before the refusal, so a refusal does not undo earlier lines.
        EXPECT_EQ(errorMessages(*log), c.lines);
    }
}

TEST_F(DefinitionMappingTest, NativeAlertButtonsTintsAndTexts) {
    const auto node = alertNode(R"("buttons":[
        {"id":"p1","style":{"variant":"PREFERRED","tint":{"tintConfig":{"isAutomatic":false,"darkModeColor":"#000000","lightModeColor":"#112233"}}}},
        {"id":"p2","style":{"variant":"preferred","tint":{"tintConfig":{"isAutomatic":true,"lightModeColor":"#445566"}}}},
        {"id":"p3","style":{"variant":"Preferred","tint":{}}},
        {"id":"p4","style":{"variant":"PREFERRED","tint":{"tintConfig":{"darkModeColor":"#000000","lightModeColor":"#778899"}}}},
        {"id":"p5","style":{"variant":"PREFERRED","tint":{"tintConfig":{"darkModeColor":"#000000"}}}},
        {"id":"d1","style":{"variant":"default","tint":{"tintConfig":{"isAutomatic":false,"lightModeColor":"#AABBCC"}}}},
        {"id":"c1","style":{"variant":"CANCEL","tint":{"tintConfig":{"isAutomatic":false,"lightModeColor":"#AABBCC"}}}},
        {"id":"u1"},
        {"id":"u2","style":{"variant":"Danger"}}],
      "localizedTexts":{"default":{"title":"T","p1":"One"},"locales":{"de":{"title":"Titel"},"pt-br":{"title":"Titulo"}}})");
    const auto mapped = mapNativeAlertConfig(node.buttons, node.localizedTexts, *log);
    // On failure the error's rendering is printed to show which refusal occurred.
    ASSERT_TRUE(mapped.has_value()) << mapped.error().rendering();

    // Variants match without regard to letter case, and unknown or missing ones fall back to
    // DEFAULT. A tint colour is kept only for preferred buttons whose isAutomatic is not true and
    // that have a light colour: p1 and p4 keep theirs, while p2, p3 and p5 have none. The light
    // colour is the one taken, the dark one never. Default and cancel buttons drop their colour
    // even with isAutomatic false.
    const NativeAlertConfigBuilder expected{
        {{"p1", Variant::preferred, "#112233"},
         {"p2", Variant::preferred, std::nullopt},
         {"p3", Variant::preferred, std::nullopt},
         {"p4", Variant::preferred, "#778899"},
         {"p5", Variant::preferred, std::nullopt},
         {"d1", Variant::defaultVariant, std::nullopt},
         {"c1", Variant::cancel, std::nullopt},
         {"u1", Variant::defaultVariant, std::nullopt},
         {"u2", Variant::defaultVariant, std::nullopt}},
        {{"title", "T"}, {"p1", "One"}},
        std::map<std::string, NativeAlertLabels>{{"DE", {{"title", "Titel"}}},
                                                 {"PT-BR", {{"title", "Titulo"}}}},
    };
    // The per-language keys come out in upper case: "de" becomes "DE" and "pt-br" becomes "PT-BR".
    EXPECT_EQ(*mapped, expected);

    const auto lines = log->errors();
    ASSERT_EQ(lines.size(), 2u);
    // A button without a style is reported as variant "nil"; the whole recorded line must match,
    // including its voc tag, empty metadata and both flags.
    EXPECT_EQ(lines[0], (tvmtest::RecordedLine{true, LogTag::voc, variantLine("nil"), {}, true}));
    EXPECT_EQ(lines[1].message, variantLine("Danger"));

    // Without per-language texts the labels are an empty map, not an absent one.
    const auto plain =
        alertNode(R"("buttons":[{"id":"a","style":{"variant":"DEFAULT"}}],"localizedTexts":{"default":{}})");
    const auto withoutLocales = mapNativeAlertConfig(plain.buttons, plain.localizedTexts, *log);
    ASSERT_TRUE(withoutLocales.has_value());
    ASSERT_TRUE(withoutLocales->localizedLabels.has_value());
    // The default labels here are an empty object, which is still accepted.
    EXPECT_TRUE(withoutLocales->localizedLabels->empty());
}

TEST_F(DefinitionMappingTest, NodeRefusalsCarryWhatTheyCouldNotUnderstand) {
    const std::string leaf =
        R"({"type":"CONDITION","condition":{"property":"p","operator":"EQ","operand":{"valueType":"STRING","value":"x"}}})";
    struct Case {
        const char* name;
        std::string node;
        std::string rendering;
    };
    // The cases pin the order of checks. The evaluation type is checked before the condition, and
    // a hyphen does not stand for an underscore. The operator is case-sensitive even deep in a
    // tree, so "gte" fails after a valid first child. The action id is checked before the action
    // type, and an empty id counts as missing. An empty type is rendered as unknownLogicType("")
    // and the like.
    const std::vector<Case> cases{
        {"a node of no kind", R"({"type":"Teleport"})", R"(unknownNodeType("Teleport"))"},
        {"no evaluation type, no condition either", R"({"type":"EVALUATION","id":"x"})",
         R"(unknownEvaluationType(""))"},
        {"a hyphen for an underscore, before the missing condition",
         R"({"type":"EVALUATION","id":"x","evaluationType":"custom-property"})",
         R"(unknownEvaluationType("custom-property"))"},
        {"no condition", R"({"type":"EVALUATION","id":"x","evaluationType":"SAMPLING"})",
         R"(unknownApiCondition("apiCondition is nil"))"},
        {"a leaf without its comparison",
         R"({"type":"EVALUATION","id":"x","evaluationType":"SAMPLING","condition":{"type":"CONDITION","children":[]}})",
         R"(unknownApiCondition("conditionDetail is nil"))"},
        {"a condition type of no kind",
         R"({"type":"EVALUATION","id":"x","evaluationType":"SAMPLING","condition":{"type":"Not"}})",
         R"(unknownApiCondition("Not"))"},
        {"an operator in lower case, deep in a tree",
         R"({"type":"EVALUATION","id":"x","evaluationType":"SAMPLING","condition":{"type":"or","children":[)" +
             leaf +
             R"(,{"type":"AND","children":[{"type":"CONDITION","condition":{"property":"p","operator":"gte","operand":{"valueType":"STRING","value":"x"}}}]}]}})",
         R"(unknownOperator("gte"))"},
        {"an operand that does not parse",
         R"({"type":"EVALUATION","id":"x","evaluationType":"SAMPLING","condition":{"type":"CONDITION","condition":{"property":"p","operator":"EQ","operand":{"valueType":"DATE","value":"2024-05-01"}}}})",
         R"(invalidOperandValue(stringValue: "2024-05-01", expectedType: ApiOperandValueType.date))"},
        {"an empty action id before an unlisted type",
         R"({"type":"ACTION","id":"x","actionId":"","actionType":"Poll"})", "missingActionId"},
        {"no action id", R"({"type":"ACTION","id":"x","actionType":"Poll"})", "missingActionId"},
        {"no action type", R"({"type":"ACTION","id":"x","actionId":"a"})", "emptyActionType"},
        {"an empty action type", R"({"type":"ACTION","id":"x","actionId":"a","actionType":""})",
         "emptyActionType"},
        {"an unlisted action type",
         R"({"type":"ACTION","id":"x","actionId":"a","actionType":"Native App Feedback"})",
         R"(unknownActionType("Native App Feedback"))"},
        {"no logic type", R"({"type":"LOGIC","id":"x"})", R"(unknownLogicType(""))"},
        {"an unlisted logic type", R"({"type":"LOGIC","id":"x","logicType":"xor"})",
         R"(unknownLogicType("xor"))"},
        {"an alert without buttons", R"({"type":"NATIVE_ALERT","id":"x"})", "insufficientNativeAlertButtons"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // "N" is the key the node is mapped under; the refusals below do not depend on it.
        const auto mapped = mapper.mapNode("N", decodeValue<ApiNode>(c.node));
        ASSERT_FALSE(mapped.has_value());
        // The rendering holds the refused text as sent, so a case can tell which member failed and
        // why.
        EXPECT_EQ(mapped.error().rendering(), c.rendering);
    }
    // mapNode reports only through its result and writes nothing; the logging is done by
    // mapIntercepts, as the last test shows.
    EXPECT_TRUE(log->lines().empty());
}

TEST_F(DefinitionMappingTest, ADefinitionMapsIntoTheEnginesModel) {
    const auto source = definition(
        R"({"INIT":{"type":"init","id":"another","nextNodes":["E","J"]},
            "E":{"type":"Evaluation","id":"E","evaluationType":"custom_event","nextNodes":["A"],
                 "condition":{"type":"Condition","condition":{"property":"checkout","operator":"NE","operand":{"valueType":"STRING","value":"x"}},
                              "children":[{"type":"bogus"}]}},
            "J":{"type":"EVALUATION","id":"J","evaluationType":"SCREEN_CHANGE","condition":{"type":"and"}},
            "A":{"type":"ACTION","id":"A","actionId":"NAF1","actionType":"nativeappfeedback2"},
            "L":{"type":"LOGIC","id":"L","logicType":"or","previousNodes":["E"]},
            "N":{"type":"NATIVE_ALERT","id":"N","buttons":[{"id":"b","style":{"variant":"DEFAULT"}}],
                 "localizedTexts":{"default":{"title":"t"}},"interactionToNodeMapping":{"b":["A"]}},
            "M":{"type":"NATIVE_ALERT","id":"M","buttons":[{"id":"b","style":{"variant":"CANCEL"}}],
                 "localizedTexts":{"default":{}}}})",
        "I1",
        R"([{"actionType":"BIGTOVENMARKSURVEY","actionId":"BTS"},{"actionType":"NativeAppFeedback","actionId":"L"},
            {"actionType":"NativeAppFeedback","actionId":"L"}])");
    // The embedded data is decoded on its own and assigned over whatever the definition builder
    // supplied.
    auto withData = source;
    withData.embeddedData = decodeValue<std::vector<ApiEmbeddedData>>(
        R"([{"sourceData":{"key":"when","valueType":"DATETIME"},"destinationEmbeddedData":{"key":"ed_when"}},
            {"sourceData":{"key":"n","valueType":"DOUBLE"},"destinationEmbeddedData":{"key":"ed_n"}}])");

    const auto mapped = mapper.mapIntercept(withData);
    ASSERT_TRUE(mapped.has_value()) << mapped.error().rendering();
    // projectId "P1" is the one the definition builder puts into every definition.
    EXPECT_EQ(mapped->projectId, "P1");
    EXPECT_EQ(mapped->interceptId, "I1");
    const auto& nodes = mapped->evaluationLogic.nodes();
    ASSERT_EQ(nodes.size(), 7u);
    // Every mapped node takes its map key as its id; "INIT" is sent with id "another" and still
    // comes out as "INIT".
    for (const auto& [key, node] : nodes) EXPECT_EQ(nodeId(node), key);

    const auto& initial = std::get<InitialNode>(nodes.at("INIT"));
    EXPECT_EQ(initial.nextNodes, (std::vector<NodeId>{"E", "J"}));

    // "Evaluation" and "custom_event" match without regard to letter case. The leaf's sent
    // children, including a child of type "bogus", are not kept, because the mapped leaf holds
    // only its comparison.
    const auto& evaluation = std::get<EvaluationNode>(nodes.at("E"));
    EXPECT_EQ(evaluation.evaluationType, EvaluationType::customEvent);
    EXPECT_EQ(evaluation.nextNodes, (std::vector<NodeId>{"A"}));
    const auto* leaf = evaluation.condition.asLeaf();
    ASSERT_NE(leaf, nullptr);
    // The condition type "Condition" comes out as "condition".
    EXPECT_EQ(leaf->type, "condition");
    EXPECT_EQ(leaf->condition, (ConditionDetail{"checkout", Operator::NE, Operand::string("x")}));

    // J is a joining "and" with no children and no nextNodes; both map to empty lists, not to
    // refusals.
    const auto& joined = std::get<EvaluationNode>(nodes.at("J"));
    EXPECT_TRUE(joined.nextNodes.empty());
    const auto* compound = joined.condition.asCompound();
    ASSERT_NE(compound, nullptr);
    EXPECT_EQ(compound->type, LogicType::andLogic);
    EXPECT_TRUE(compound->children.empty());

    // The lower-case node action type "nativeappfeedback2" maps to nativeAppFeedback.
    EXPECT_EQ(std::get<ActionNode>(nodes.at("A")), (ActionNode{"A", ActionType::nativeAppFeedback, "NAF1"}));
    const auto& logic = std::get<LogicalNode>(nodes.at("L"));
    EXPECT_EQ(logic.logicType, LogicType::orLogic);
    EXPECT_EQ(logic.previousNodes, (std::vector<NodeId>{"E"}));
    EXPECT_TRUE(logic.nextNodes.empty());
    const auto& alert = std::get<NativeAlertNode>(nodes.at("N"));
    EXPECT_EQ(alert.interactionToNodeMapping, (std::map<std::string, std::vector<NodeId>>{{"b", {"A"}}}));
    ASSERT_NE(alert.configBuilder, nullptr);
    EXPECT_EQ(alert.configBuilder->defaultLabels, (NativeAlertLabels{{"title", "t"}}));
    // An alert without an interactionToNodeMapping gets an empty map.
    EXPECT_TRUE(std::get<NativeAlertNode>(nodes.at("M")).interactionToNodeMapping.empty());

    // Top-level actions carry an empty node id. "NativeAppFeedback" in this list maps to
    // legacyNativeAppFeedback, and the duplicate entry is kept.
    EXPECT_EQ(mapped->actions, (std::vector<ActionNode>{{"", ActionType::bigTovenmarkSurvey, "BTS"},
                                                        {"", ActionType::legacyNativeAppFeedback, "L"},
                                                        {"", ActionType::legacyNativeAppFeedback, "L"}}));
    EXPECT_EQ(mapped->embeddedData,
              (std::vector<EmbeddedDataItem>{{{"when", EmbeddedDataValueType::dateTime}, {"ed_when"}},
                                             {{"n", EmbeddedDataValueType::doubleValue}, {"ed_n"}}}));
    EXPECT_TRUE(log->lines().empty());

    // A definition with no nodes still maps, to empty nodes, actions and embedded data.
    const auto empty = mapper.mapIntercept(definition("{}", "I0"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->evaluationLogic.nodes().empty());
    EXPECT_TRUE(empty->actions.empty());
    EXPECT_TRUE(empty->embeddedData.empty());
}

TEST_F(DefinitionMappingTest, ARefusedDefinitionIsLoggedOnceAndLeftOut) {
    const std::string good = R"({"INIT":{"type":"INIT","id":"INIT"}})";
    struct Case {
        const char* name;
        ApiInterceptDefinition second;
        std::string error;
    };
    const std::vector<Case> cases{
        {"a node of no kind",
         definition(R"({"INIT":{"type":"INIT","id":"INIT"},"X":{"type":"Teleport"}})", "I2"),
         R"(unknownNodeType("Teleport"))"},
        {"an unlisted action type that no node uses",
         definition(
             good, "I2",
             R"([{"actionType":"NativeAppFeedback2","actionId":"a"},{"actionType":"Poll","actionId":"b"}])"),
         R"(unknownActionType("Poll"))"},
        {"an empty action type in the action list",
         definition(good, "I2", R"([{"actionType":"","actionId":"a"}])"), "emptyActionType"},
        {"an operand that does not parse",
         definition(
             R"({"E":{"type":"EVALUATION","id":"E","evaluationType":"CURRENT_DATE_TIME","condition":{"type":"CONDITION","condition":{"property":"p","operator":"GT","operand":{"valueType":"TIME_LOCAL","value":"25:00"}}}}})",
             "I2"),
         R"(invalidOperandValue(stringValue: "25:00", expectedType: ApiOperandValueType.timeLocal))"},
        {"an action node without its id",
         definition(R"({"A":{"type":"ACTION","id":"A","actionType":"NativeAppFeedback"}})", "I2"),
         "missingActionId"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        // The refused definition sits between two good ones, so the test shows that mapping
        // continues past it and keeps the order.
        const auto intercepts =
            mapper.mapIntercepts({definition(good, "I1"), c.second, definition(good, "I3")});
        ASSERT_EQ(intercepts.size(), 2u);
        EXPECT_EQ(intercepts[0].interceptId, "I1");
        EXPECT_EQ(intercepts[1].interceptId, "I3");
        // Exactly one line for the refusal, carrying the error's rendering and the intercept id as
        // metadata. An unlisted action type is refused even when no node uses that action, and
        // "25:00" as TIME_LOCAL is refused as well.
        EXPECT_EQ(
            log->lines(),
            (std::vector<tvmtest::RecordedLine>{
                {true, LogTag::lifecycle, kFailedToMap, {{"error", c.error}, {"interceptId", "I2"}}, true}}));
    }

    log->clear();
    // An empty input gives an empty result and writes nothing.
    EXPECT_TRUE(mapper.mapIntercepts({}).empty());
    EXPECT_TRUE(log->lines().empty());
}
