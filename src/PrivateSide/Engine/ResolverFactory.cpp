/*
 * Builds the resolver for each admitted node of an evaluation and renders conditions as text for
 * error messages. makeResolver accepts only leaf conditions, turning a compound one into an error
 * that carries its rendering. For a leaf it picks a condition resolver by the node's evaluation
 * type and hands it only the services that resolver needs. The action and native-alert makers wrap
 * the feedback feature instead. conditionRendering walks the tree with an explicit stack of open
 * compounds, not recursion.
 */
#include "PrivateSide/Engine/ResolverFactory.hpp"

#include <set>
#include <utility>
#include <vector>

#include "PrivateSide/Common/Logger/LogMetadata.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/Engine/Resolvers/ActionResolver.hpp"
#include "PrivateSide/Engine/Resolvers/ButtonTapResolver.hpp"
#include "PrivateSide/Engine/Resolvers/CurrentDateTimeResolver.hpp"
#include "PrivateSide/Engine/Resolvers/CustomEventResolver.hpp"
#include "PrivateSide/Engine/Resolvers/NativeAlertResolver.hpp"
#include "PrivateSide/Engine/Resolvers/PropertyResolver.hpp"
#include "PrivateSide/Engine/Resolvers/RepeatedDisplayPreventionResolver.hpp"
#include "PrivateSide/Engine/Resolvers/SamplingResolver.hpp"
#include "PrivateSide/Engine/Resolvers/ScreenChangeResolver.hpp"
#include "PrivateSide/Engine/Resolvers/SurveyTakenParser.hpp"
#include "PrivateSide/Engine/Resolvers/SurveyTakenResolver.hpp"

namespace tvm {

namespace {

// Type and property are written as quoted literals; the operand's description takes `now`, so
// every leaf of one rendering shows zone offsets at the same moment.
void appendLeaf(std::string& out, const Condition::Leaf& leaf, foundation::Date now) {
    out += "leaf(type: ";
    appendQuotedTextLiteral(out, leaf.type);
    out += ", condition: ConditionDetail(property: ";
    appendQuotedTextLiteral(out, leaf.condition.property);
    out += ", operator: ";
    out += toRaw(leaf.condition.op);
    out += ", operand: ";
    out += leaf.condition.operand.description(now);
    out += "))";
}

}  // namespace

std::string conditionRendering(const Condition& condition, foundation::Date now) {
    // One stack entry per compound whose children are still being written; `nextChild` is the
    // index of the next child to render, and equals the child count once all are written.
    struct Open {
        const Condition::Compound* compound;
        std::size_t nextChild;
    };
    std::string out;
    std::vector<Open> open;
    // A leaf is written whole, but a compound only gets its opening text and is pushed, so the
    // loop writes its children and closes it later. A condition that is neither writes nothing.
    auto enter = [&](const Condition& entered) {
        if (const auto* leaf = entered.asLeaf()) {
            appendLeaf(out, *leaf, now);
        } else if (const auto* compound = entered.asCompound()) {
            out += "compound(type: ";
            out += caseName(compound->type);
            out += ", children: [";
            open.push_back({compound, 0});
        }
    };
    enter(condition);
    // Example: and(A, B) writes "compound(type: and, children: [" and pushes {and, 0}, then A,
    // then ", " and B, then at nextChild == 2 writes "])" and pops, leaving the stack empty.
    while (!open.empty()) {
        Open& top = open.back();
        if (top.nextChild == top.compound->children.size()) {
            out += "])";
            open.pop_back();
            continue;
        }
        // The separator goes before each child but the first.
        if (top.nextChild > 0) out += ", ";
        // The index is advanced before `enter`, so the entry already points past this child even
        // if pushing reallocates the vector.
        const Condition& child = top.compound->children[top.nextChild++];
        enter(child);  // may grow `open`: `top` is not used afterwards
    }
    return out;
}

ResolverFactory::ResolverFactory(ResolverServices services, std::shared_ptr<VoCFeature> vocFeature)
    : services_(std::move(services)), vocFeature_(std::move(vocFeature)) {
    // The clock is required up front because makeResolver reads it for compound-condition errors
    // and passes it to several resolvers.
    if (!services_.wallClock) missingCollaborator("the resolver factory needs a clock");
}

std::expected<std::unique_ptr<Resolver>, EvaluationError> ResolverFactory::makeResolver(
    const EvaluationNode& node, const std::string& interceptId) {
    const auto* leaf = node.condition.asLeaf();
    // Only a leaf can be resolved; a compound condition becomes an error whose text is the whole
    // tree rendered at the current clock time.
    if (leaf == nullptr)
        return std::unexpected(EvaluationError{"unsupported condition type " +
                                               conditionRendering(node.condition, services_.wallClock())});
    const ConditionDetail& condition = leaf->condition;
    const ResolverServices& services = services_;

    switch (node.evaluationType) {
        case EvaluationType::customProperty:
            return std::make_unique<PropertyResolver>(condition, services.propertyReader, services.wallClock,
                                                      services.logger);
        case EvaluationType::screenChange:
            return std::make_unique<ScreenChangeResolver>(condition, services.eventStream);
        case EvaluationType::sampling: {
            // The lambda holds its own copy of the random source pointer and asks it for a uniform
            // real between 0 and 100 on each call.
            auto draw = [random = services.random] { return random->uniformReal(0.0, 100.0); };
            return std::make_unique<SamplingResolver>(interceptId, condition, services.sessionStorage,
                                                      std::move(draw));
        }
        case EvaluationType::customEvent:
            return std::make_unique<CustomEventResolver>(condition, services.eventStream);
        case EvaluationType::timeMsBetween:
            return std::make_unique<RepeatedDisplayPreventionResolver>(
                condition, services.internalPersistedStorage, services.wallClock, services.logger);
        case EvaluationType::surveyTaken:
            // The survey-taken parser is built with the four ordering operators as its set.
            return std::make_unique<SurveyTakenResolver>(
                condition, services.internalPersistedStorage,
                SurveyTakenParser(
                    std::set<Operator>{Operator::GT, Operator::GTE, Operator::LT, Operator::LTE}),
                services.wallClock, services.logger);
        case EvaluationType::currentDateTime:
            return std::make_unique<CurrentDateTimeResolver>(condition, services.wallClock);
        case EvaluationType::buttonTap:
            return std::make_unique<ButtonTapResolver>(condition, services.eventStream);
    }
    // Every case is handled above; an out-of-range value is a node nobody can decide.
    return std::unexpected(EvaluationError{"unsupported evaluation type"});
}

std::unique_ptr<Resolver> ResolverFactory::makeActionResolver(const ActionNode& node,
                                                              const std::string& interceptId) {
    // Not a coroutine: it only starts the feature's display, whose frame owns copies of the texts.
    auto display = [feature = vocFeature_, actionType = node.actionType, actionId = node.actionId,
                    interceptId]() -> concurrency::Task<DisplayResult> {
        // The two native feedback types have their own display calls; bigTovenmarkSurvey breaks
        // out to displayBTS, as does a value outside the enumeration.
        switch (actionType) {
            case ActionType::legacyNativeAppFeedback:
                return feature->displayLegacyNAF(actionId, interceptId);
            case ActionType::nativeAppFeedback:
                return feature->displayNAF(actionId, interceptId);
            case ActionType::bigTovenmarkSurvey:
                break;
        }
        return feature->displayBTS(actionId, interceptId);
    };
    return std::make_unique<ActionResolver>(std::move(display));
}

std::unique_ptr<Resolver> ResolverFactory::makeNativeAlertResolver(const NativeAlertNode& node,
                                                                   const std::string& interceptId) {
    // The node's config builder is dereferenced here, so it must be set; the resolver also gets
    // the tap-to-node mapping, the feature, the intercept id and the node's own id.
    return std::make_unique<NativeAlertResolver>(*node.configBuilder, node.interactionToNodeMapping,
                                                 vocFeature_, interceptId, node.id);
}

}  // namespace tvm
