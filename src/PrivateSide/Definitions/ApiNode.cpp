/*
 * Decodes one node of a definition's graph. `fromJson` for `ApiNode` reads the required "type",
 * upper-cases it and hands the same object reader to the decoder for that kind, which reads only
 * the members its kind has. Every kind needs an "id"; its other members are optional and come out
 * empty when absent. The native-alert parts (button style, tint and localized texts) each have
 * their own overload.
 */
#include "PrivateSide/Definitions/ApiNode.hpp"

#include "platform/foundation/StringUnicode.hpp"

namespace tvm {

namespace {

using Texts = std::vector<std::string>;
using Labels = std::map<std::string, std::string>;

// Only "id" is required. A missing "nextNodes" gives no list rather than an empty one.
ApiInitNode decodeInit(const JsonObjectReader& object) {
    return ApiInitNode{
        .id = object.required<std::string>("id"),
        .nextNodes = object.optional<Texts>("nextNodes"),
    };
}

ApiEvaluationNode decodeEvaluation(const JsonObjectReader& object) {
    return ApiEvaluationNode{
        .id = object.required<std::string>("id"),
        .evaluationType = object.optional<std::string>("evaluationType"),
        .condition = object.optional<ApiNodeCondition>("condition"),
        .nextNodes = object.optional<Texts>("nextNodes"),
    };
}

ApiActionNode decodeAction(const JsonObjectReader& object) {
    return ApiActionNode{
        .id = object.required<std::string>("id"),
        .actionId = object.optional<std::string>("actionId"),
        .actionType = object.optional<std::string>("actionType"),
    };
}

ApiLogicNode decodeLogic(const JsonObjectReader& object) {
    return ApiLogicNode{
        .id = object.required<std::string>("id"),
        .logicType = object.optional<std::string>("logicType"),
        .previousNodes = object.optional<Texts>("previousNodes"),
        .nextNodes = object.optional<Texts>("nextNodes"),
    };
}

// The interaction mapping takes each interaction key to a list of node keys; buttons and texts go
// through the overloads below.
ApiNativeAlertNode decodeNativeAlert(const JsonObjectReader& object) {
    return ApiNativeAlertNode{
        .id = object.required<std::string>("id"),
        .interactionToNodeMapping = object.optional<std::map<std::string, Texts>>("interactionToNodeMapping"),
        .buttons = object.optional<std::vector<ApiNativeAlertButton>>("buttons"),
        .localizedTexts = object.optional<NativeAlertLocalizedTexts>("localizedTexts"),
    };
}

}  // namespace

ApiNativeAlertButtonTintConfig fromJson(const JsonValue& value,
                                        std::type_identity<ApiNativeAlertButtonTintConfig>) {
    const auto object = value.object();
    // Every member is optional, so an empty object decodes to a config with no values.
    return ApiNativeAlertButtonTintConfig{
        .isAutomatic = object.optional<bool>("isAutomatic"),
        .darkModeColor = object.optional<std::string>("darkModeColor"),
        .lightModeColor = object.optional<std::string>("lightModeColor"),
    };
}

ApiNativeAlertButtonTint fromJson(const JsonValue& value, std::type_identity<ApiNativeAlertButtonTint>) {
    const auto object = value.object();
    return ApiNativeAlertButtonTint{.tintConfig =
                                        object.optional<ApiNativeAlertButtonTintConfig>("tintConfig")};
}

ApiNativeAlertButtonStyle fromJson(const JsonValue& value, std::type_identity<ApiNativeAlertButtonStyle>) {
    const auto object = value.object();
    return ApiNativeAlertButtonStyle{
        .variant = object.optional<std::string>("variant"),
        .tint = object.optional<ApiNativeAlertButtonTint>("tint"),
    };
}

ApiNativeAlertButton fromJson(const JsonValue& value, std::type_identity<ApiNativeAlertButton>) {
    const auto object = value.object();
    return ApiNativeAlertButton{
        .id = object.required<std::string>("id"),
        .style = object.optional<ApiNativeAlertButtonStyle>("style"),
    };
}

NativeAlertLocalizedTexts fromJson(const JsonValue& value, std::type_identity<NativeAlertLocalizedTexts>) {
    const auto object = value.object();
    // The default set is read from "default" and must be present whenever localized texts are
    // given. Each locale maps to its own label-to-text set.
    return NativeAlertLocalizedTexts{
        .defaultTexts = object.required<Labels>("default"),
        .locales = object.optional<std::map<std::string, Labels>>("locales"),
    };
}

ApiNode fromJson(const JsonValue& value, std::type_identity<ApiNode>) {
    const auto object = value.object();
    const auto type = object.required<std::string>("type");
    // No blank is trimmed: " ACTION" names no kind.
    const std::string kind = foundation::uppercased(type);
    // Upper-casing makes the match case-insensitive, so "action" and "Native_Alert" select their
    // kinds.
    if (kind == "INIT") return {decodeInit(object)};
    if (kind == "EVALUATION") return {decodeEvaluation(object)};
    if (kind == "ACTION") return {decodeAction(object)};
    if (kind == "LOGIC") return {decodeLogic(object)};
    if (kind == "NATIVE_ALERT") return {decodeNativeAlert(object)};
    // The original "type" is kept, not the upper-cased one. None of the node's other members are
    // read, so they cannot fail the decode.
    return {ApiUnknownNode{type}};
}

}  // namespace tvm
