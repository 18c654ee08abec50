// An intercept definition reply, decoded as the intercept client decodes it, then mapped into the
// engine's intercept as the start-up maps it. The mapping answers an intercept or its error, never
// anything else; a definition holding a node kind it does not know is refused. A mapped intercept holds
// every node of the definition under its key (the node's id being that key), of the kind it was sent
// as, with each condition tree of the shape it was sent in; its actions and embedded data are those of
// the definition, in order. The list mapping keeps exactly the definitions the single mapping maps.
// Each alert node's alert then builds, for every language it names, with its buttons in order.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "PrivateSide/Definitions/ApiInterceptDefinition.hpp"
#include "PrivateSide/Definitions/InterceptMapper.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "fuzz/FuzzReplies.hpp"

namespace {

using tvm::ApiNode;
using tvm::Node;

// Whether the engine node is of the kind the sent node was sent as (the unknown kind has none).
bool sameKind(const ApiNode& sent, const Node& mapped) {
    const auto& kind = sent.value;
    return (std::holds_alternative<tvm::ApiInitNode>(kind) &&
            std::holds_alternative<tvm::InitialNode>(mapped)) ||
           (std::holds_alternative<tvm::ApiEvaluationNode>(kind) &&
            std::holds_alternative<tvm::EvaluationNode>(mapped)) ||
           (std::holds_alternative<tvm::ApiActionNode>(kind) &&
            std::holds_alternative<tvm::ActionNode>(mapped)) ||
           (std::holds_alternative<tvm::ApiLogicNode>(kind) &&
            std::holds_alternative<tvm::LogicalNode>(mapped)) ||
           (std::holds_alternative<tvm::ApiNativeAlertNode>(kind) &&
            std::holds_alternative<tvm::NativeAlertNode>(mapped));
}

// Walked with an explicit stack, as the trees may be as deep as decoding allows.
void checkConditionShape(const tvm::ApiNodeCondition& sent, const tvm::Condition& mapped) {
    std::vector<std::pair<const tvm::ApiNodeCondition*, const tvm::Condition*>> pending{{&sent, &mapped}};
    while (!pending.empty()) {
        const auto [api, condition] = pending.back();
        pending.pop_back();
        if (const auto* leaf = condition->asLeaf()) {
            TVM_FUZZ_CHECK(api->condition.has_value());
            TVM_FUZZ_CHECK(leaf->condition.property == api->condition->property);
            continue;
        }
        const auto* compound = condition->asCompound();
        TVM_FUZZ_CHECK(compound != nullptr);
        const std::size_t sentChildren = api->children ? api->children->size() : 0;
        TVM_FUZZ_CHECK(compound->children.size() == sentChildren);
        for (std::size_t index = 0; index < sentChildren; ++index)
            pending.emplace_back(&(*api->children)[index], &compound->children[index]);
    }
}

void checkAlertBuilds(const tvm::NativeAlertConfigBuilder& builder) {
    std::vector<std::string> languages{"default"};
    if (builder.localizedLabels) {
        for (const auto& [language, labels] : *builder.localizedLabels) languages.push_back(language);
    }
    for (const auto& language : languages) {
        const auto alert = builder.build(language, *tvmfuzz::quietLog());
        if (!alert) continue;  // a label the defaults lack: the alert is not shown
        TVM_FUZZ_CHECK(alert->buttons.size() == builder.buttonConfigs.size());
        for (std::size_t index = 0; index < alert->buttons.size(); ++index)
            TVM_FUZZ_CHECK(alert->buttons[index].buttonId == builder.buttonConfigs[index].buttonId);
    }
}

void checkMapped(const tvm::ApiInterceptDefinition& definition, const tvm::Intercept& intercept) {
    TVM_FUZZ_CHECK(intercept.interceptId == definition.interceptId);
    TVM_FUZZ_CHECK(intercept.projectId == definition.projectId);

    const auto& nodes = intercept.evaluationLogic.nodes();
    TVM_FUZZ_CHECK(nodes.size() == definition.evaluationLogic.nodes.size());
    for (const auto& [key, sent] : definition.evaluationLogic.nodes) {
        const Node* mapped = intercept.evaluationLogic.node(key);
        TVM_FUZZ_CHECK(mapped != nullptr);
        TVM_FUZZ_CHECK(tvm::nodeId(*mapped) == key);
        TVM_FUZZ_CHECK(sameKind(sent, *mapped));
        if (const auto* evaluation = std::get_if<tvm::EvaluationNode>(mapped)) {
            const auto& condition = std::get<tvm::ApiEvaluationNode>(sent.value).condition;
            TVM_FUZZ_CHECK(condition.has_value());
            checkConditionShape(*condition, evaluation->condition);
        }
        if (const auto* alert = std::get_if<tvm::NativeAlertNode>(mapped)) {
            TVM_FUZZ_CHECK(alert->configBuilder != nullptr);
            checkAlertBuilds(*alert->configBuilder);
        }
    }

    TVM_FUZZ_CHECK(intercept.actions.size() == definition.actions.size());
    for (std::size_t index = 0; index < intercept.actions.size(); ++index) {
        TVM_FUZZ_CHECK(intercept.actions[index].id.empty());
        TVM_FUZZ_CHECK(intercept.actions[index].actionId == definition.actions[index].actionId);
    }
    TVM_FUZZ_CHECK(intercept.embeddedData.size() == definition.embeddedData.size());
    for (std::size_t index = 0; index < intercept.embeddedData.size(); ++index) {
        const auto& item = intercept.embeddedData[index];
        const auto& sent = definition.embeddedData[index];
        TVM_FUZZ_CHECK(item.sourceData.key == sent.sourceData.key);
        TVM_FUZZ_CHECK(item.destinationEmbeddedData.key == sent.destinationEmbeddedData.key);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto decoded = tvmfuzz::decodeReply<tvm::ApiInterceptDefinition>(std::span(data, size));
    if (!decoded || !*decoded) return 0;
    const auto& definition = **decoded;

    const tvm::InterceptMapper mapper(tvmfuzz::quietLog());
    const auto mapped = mapper.mapIntercept(definition);
    const std::vector<tvm::ApiInterceptDefinition> definitions{definition};
    TVM_FUZZ_CHECK(mapper.mapIntercepts(definitions).size() == (mapped ? 1U : 0U));
    if (!mapped) return 0;

    for (const auto& [key, node] : definition.evaluationLogic.nodes)
        TVM_FUZZ_CHECK(!std::holds_alternative<tvm::ApiUnknownNode>(node.value));
    checkMapped(definition, *mapped);
    return 0;
}
