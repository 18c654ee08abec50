/*
 * Maps decoded API definitions into the engine's Intercept model, refusing a definition at its
 * first unsupported piece. mapIntercepts drives the loop, catching exceptions and logging each
 * refusal. mapIntercept maps the node map first and then the actions; mapNode sends each node kind
 * through its own branch, which calls the type, condition and alert mappers. Every mapper returns
 * std::expected and passes the first error straight up, so each refused definition is described by
 * exactly one error. Embedded data has no failing case and is mapped last.
 */
#include "PrivateSide/Definitions/InterceptMapper.hpp"

#include <utility>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Overloaded.hpp"
#include "PrivateSide/Definitions/NativeAlertConfigMapping.hpp"
#include "PrivateSide/Definitions/OperandValueMapping.hpp"
#include "platform/concurrency/TaskContext.hpp"
#include "platform/foundation/StringUnicode.hpp"

namespace tvm {

namespace {

using Error = InterceptMappingError;

template <typename T>
using Mapped = std::expected<T, Error>;

// A missing list and an empty one both map to no node ids.
std::vector<NodeId> listOrEmpty(const std::optional<std::vector<std::string>>& list) {
    return list ? *list : std::vector<NodeId>{};
}

// Matched after upper-casing, so any letter case is accepted; a missing text reports an empty
// name, and an unmatched one reports the text as sent, not its upper-cased form.
Mapped<EvaluationType> mapEvaluationType(const std::optional<std::string>& text) {
    if (!text) return std::unexpected(Error::unknownEvaluationType({}));
    if (auto type = evaluationTypeFromRaw(foundation::uppercased(*text))) return *type;
    return std::unexpected(Error::unknownEvaluationType(*text));
}

}  // namespace

InterceptMapper::InterceptMapper(std::shared_ptr<TovenmarkLogProtocol> logger) : logger_(std::move(logger)) {}

std::vector<Intercept> InterceptMapper::mapIntercepts(
    const std::vector<ApiInterceptDefinition>& definitions) const {
    std::vector<Intercept> intercepts;
    intercepts.reserve(definitions.size());
    for (const auto& definition : definitions) {
        // Declared outside the try so the result can be read after it; it stays empty only when
        // the catch continues to the next definition.
        std::optional<Mapped<Intercept>> mapped;
        try {
            mapped.emplace(mapIntercept(definition));
        } catch (...) {
            // Only running out of memory gets here; the definition is left out like a refused one.
            concurrency::reportFault("mapping an intercept definition failed unexpectedly");
            continue;
        }
        if (*mapped) {
            intercepts.push_back(std::move(**mapped));
            continue;
        }
        // The same line is written for every kind of mapping error; the error's rendering tells
        // them apart.
        logger_->logError(
            LogTag::lifecycle, "Failed to map intercept due to an unknown or unsupported node type",
            {{"error", mapped->error().rendering()}, {"interceptId", definition.interceptId}}, true);
    }
    return intercepts;
}

Mapped<Intercept> InterceptMapper::mapIntercept(const ApiInterceptDefinition& definition) const {
    // Nodes are mapped before actions, so a definition that is bad in both reports its node error.
    auto nodes = mapNodes(definition.evaluationLogic.nodes);
    if (!nodes) return std::unexpected(std::move(nodes.error()));
    auto actions = mapActions(definition.actions);
    if (!actions) return std::unexpected(std::move(actions.error()));
    return Intercept{
        .projectId = definition.projectId,
        .interceptId = definition.interceptId,
        .evaluationLogic = EvaluationLogic(std::move(*nodes)),
        .actions = std::move(*actions),
        .embeddedData = mapEmbeddedData(definition.embeddedData),
    };
}

Mapped<EvaluationLogic::Nodes> InterceptMapper::mapNodes(const std::map<std::string, ApiNode>& nodes) const {
    EvaluationLogic::Nodes mapped;
    mapped.reserve(nodes.size());
    // A std::map iterates in key order, so here the error returned comes from the smallest failing
    // key.
    for (const auto& [key, node] : nodes) {
        auto result = mapNode(key, node);
        if (!result) return std::unexpected(std::move(result.error()));
        mapped.emplace(key, std::move(*result));
    }
    return mapped;
}

// Each node takes key as its id; an unknown node kind refuses the whole definition.
Mapped<Node> InterceptMapper::mapNode(const std::string& key, const ApiNode& node) const {
    return std::visit(
        Overloaded{
            [&](const ApiInitNode& initial) -> Mapped<Node> {
                return InitialNode{key, listOrEmpty(initial.nextNodes)};
            },
            [&](const ApiEvaluationNode& evaluation) -> Mapped<Node> {
                auto type = mapEvaluationType(evaluation.evaluationType);
                if (!type) return std::unexpected(std::move(type.error()));
                auto condition = mapCondition(evaluation.condition);
                if (!condition) return std::unexpected(std::move(condition.error()));
                return EvaluationNode{key, *type, std::move(*condition), listOrEmpty(evaluation.nextNodes)};
            },
            [&](const ApiActionNode& action) -> Mapped<Node> {
                // A missing actionId and an empty one are refused alike, before the action type is
                // looked at.
                if (!action.actionId || action.actionId->empty())
                    return std::unexpected(Error::missingActionId());
                auto type = mapActionType(action.actionType);
                if (!type) return std::unexpected(std::move(type.error()));
                return ActionNode{key, *type, *action.actionId};
            },
            [&](const ApiLogicNode& logic) -> Mapped<Node> {
                auto type = mapLogicType(logic.logicType);
                if (!type) return std::unexpected(std::move(type.error()));
                return LogicalNode{key, *type, listOrEmpty(logic.previousNodes),
                                   listOrEmpty(logic.nextNodes)};
            },
            [&](const ApiNativeAlertNode& alert) -> Mapped<Node> {
                // The alert's buttons and texts are checked once here, and the resulting builder
                // is then shared read-only by the node.
                auto builder = mapNativeAlertConfig(alert.buttons, alert.localizedTexts, *logger_);
                if (!builder) return std::unexpected(std::move(builder.error()));
                // A missing interaction mapping becomes an empty one.
                return NativeAlertNode{
                    key, std::make_shared<const NativeAlertConfigBuilder>(std::move(*builder)),
                    alert.interactionToNodeMapping.value_or(std::map<std::string, std::vector<NodeId>>{})};
            },
            [&](const ApiUnknownNode& unknown) -> Mapped<Node> {
                return std::unexpected(Error::unknownNodeType(unknown.type));
            },
        },
        node.value);
}

Mapped<Condition> InterceptMapper::mapCondition(const std::optional<ApiNodeCondition>& condition) {
    if (!condition) return std::unexpected(Error::unknownApiCondition("apiCondition is nil"));
    // Decoded trees are at most `ApiNodeCondition::maximumDepth` deep, which bounds this recursion.
    const std::string type = foundation::uppercased(condition->type);
    // The type is upper-cased for these comparisons, but the error keeps the original text: "and"
    // makes a compound, while "xor" is refused as "xor".
    if (type == "AND" || type == "OR") {
        std::vector<Condition> children;
        // A compound without children maps to one with no children rather than failing.
        if (condition->children) {
            children.reserve(condition->children->size());
            for (const auto& child : *condition->children) {
                auto mapped = mapCondition(child);
                if (!mapped) return std::unexpected(std::move(mapped.error()));
                children.push_back(std::move(*mapped));
            }
        }
        // Only "AND" or "OR" can reach this line, so anything other than "AND" is OR.
        return Condition::compound(type == "AND" ? LogicType::andLogic : LogicType::orLogic,
                                   std::move(children));
    }
    if (type != "CONDITION") return std::unexpected(Error::unknownApiCondition(condition->type));

    if (!condition->condition) return std::unexpected(Error::unknownApiCondition("conditionDetail is nil"));
    const auto& detail = *condition->condition;
    // The operator text is looked up without any case change, and an unmatched one is reported as
    // sent.
    const auto op = operatorFromRaw(detail.op);
    if (!op) return std::unexpected(Error::unknownOperator(detail.op));
    auto operand = mapOperand(detail.operand);
    if (!operand) return std::unexpected(std::move(operand.error()));
    return Condition::leaf("condition", ConditionDetail{detail.property, *op, std::move(*operand)});
}

Mapped<std::vector<ActionNode>> InterceptMapper::mapActions(const std::vector<ApiInterceptAction>& actions) {
    std::vector<ActionNode> mapped;
    mapped.reserve(actions.size());
    for (const auto& action : actions) {
        auto type = mapActionType(action.actionType);
        if (!type) return std::unexpected(std::move(type.error()));
        // Actions get an empty node id; only the nodes take ids, from the definition's keys.
        mapped.push_back(ActionNode{"", *type, action.actionId});
    }
    return mapped;
}

Mapped<ActionType> InterceptMapper::mapActionType(const std::optional<std::string>& text) {
    // A missing text and an empty one both fail as emptyActionType; any other text is compared
    // lower-cased against each known raw value, so "Abc" and "ABC" match alike.
    if (!text || text->empty()) return std::unexpected(Error::emptyActionType());
    const std::string lowered = foundation::lowercased(*text);
    for (const auto& [type, raw] : kActionTypeRawValues) {
        if (foundation::lowercased(raw) == lowered) return type;
    }
    return std::unexpected(Error::unknownActionType(*text));
}

Mapped<LogicType> InterceptMapper::mapLogicType(const std::optional<std::string>& text) {
    if (!text) return std::unexpected(Error::unknownLogicType({}));
    if (auto type = logicTypeFromRaw(foundation::uppercased(*text))) return *type;
    return std::unexpected(Error::unknownLogicType(*text));
}

std::vector<EmbeddedDataItem> InterceptMapper::mapEmbeddedData(
    const std::vector<ApiEmbeddedData>& embeddedData) {
    using WireType = ApiEmbeddedData::ApiEmbeddedDataValueType;
    std::vector<EmbeddedDataItem> items;
    items.reserve(embeddedData.size());
    for (const auto& entry : embeddedData) {
        // Starts as string; a wire type not named in the switch keeps that value.
        EmbeddedDataValueType type = EmbeddedDataValueType::string;
        switch (entry.sourceData.valueType) {
            case WireType::doubleValue:
                type = EmbeddedDataValueType::doubleValue;
                break;
            case WireType::string:
                type = EmbeddedDataValueType::string;
                break;
            case WireType::boolean:
                type = EmbeddedDataValueType::boolean;
                break;
            case WireType::dateTime:
                type = EmbeddedDataValueType::dateTime;
                break;
        }
        // Only the keys and the source's value type carry over: each item pairs the source key and
        // its type with the destination key.
        items.push_back(EmbeddedDataItem{{entry.sourceData.key, type}, {entry.destinationEmbeddedData.key}});
    }
    return items;
}

std::vector<Intercept> mapIntercepts(const std::vector<ApiInterceptDefinition>& definitions,
                                     std::shared_ptr<TovenmarkLogProtocol> logger) {
    // A temporary mapper is made for each call, and the logger is shared with it only for that
    // call.
    return InterceptMapper(std::move(logger)).mapIntercepts(definitions);
}

}  // namespace tvm
