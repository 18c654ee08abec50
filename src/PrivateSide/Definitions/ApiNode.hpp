#pragma once

#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "PrivateSide/Common/Network/JsonDecoding.hpp"
#include "PrivateSide/Definitions/ApiNodeCondition.hpp"

namespace tvm {

// The node kinds as sent. Their texts (evaluation, logic and action types, variants, node keys, colours,
// labels) are stored as sent: what they mean, and whether they are understood, is the mapping's call.

struct ApiInitNode {
    std::string id;
    std::optional<std::vector<std::string>> nextNodes;
};

struct ApiEvaluationNode {
    std::string id;
    std::optional<std::string> evaluationType;
    std::optional<ApiNodeCondition> condition;
    std::optional<std::vector<std::string>> nextNodes;
};

struct ApiActionNode {
    std::string id;
    std::optional<std::string> actionId;
    std::optional<std::string> actionType;
};

struct ApiLogicNode {
    std::string id;
    std::optional<std::string> logicType;
    std::optional<std::vector<std::string>> previousNodes;
    std::optional<std::vector<std::string>> nextNodes;
};

struct ApiNativeAlertButtonTintConfig {
    std::optional<bool> isAutomatic;
    std::optional<std::string> darkModeColor;
    std::optional<std::string> lightModeColor;
};

struct ApiNativeAlertButtonTint {
    std::optional<ApiNativeAlertButtonTintConfig> tintConfig;
};

struct ApiNativeAlertButtonStyle {
    std::optional<std::string> variant;
    std::optional<ApiNativeAlertButtonTint> tint;
};

struct ApiNativeAlertButton {
    std::string id;
    std::optional<ApiNativeAlertButtonStyle> style;
};

/// The alert's texts: a default set and, optionally, one set per language (label key to text).
struct NativeAlertLocalizedTexts {
    std::map<std::string, std::string> defaultTexts;  // "default" on the wire
    std::optional<std::map<std::string, std::map<std::string, std::string>>> locales;
};

struct ApiNativeAlertNode {
    std::string id;
    std::optional<std::map<std::string, std::vector<std::string>>> interactionToNodeMapping;
    std::optional<std::vector<ApiNativeAlertButton>> buttons;
    std::optional<NativeAlertLocalizedTexts> localizedTexts;
};

/// A node whose "type" names no kind; it carries the text exactly as sent.
struct ApiUnknownNode {
    std::string type;
};

/// One node of a definition's node map. The kind is chosen by the upper-cased "type" member; a node of a
/// known kind whose own members do not decode fails the whole document, while a type that names no kind
/// decodes as `ApiUnknownNode` (the mapping refuses it).
struct ApiNode {
    std::variant<ApiInitNode, ApiEvaluationNode, ApiActionNode, ApiLogicNode, ApiNativeAlertNode,
                 ApiUnknownNode>
        value;
};

ApiNativeAlertButtonTintConfig fromJson(const JsonValue& value,
                                        std::type_identity<ApiNativeAlertButtonTintConfig>);
ApiNativeAlertButtonTint fromJson(const JsonValue& value, std::type_identity<ApiNativeAlertButtonTint>);
ApiNativeAlertButtonStyle fromJson(const JsonValue& value, std::type_identity<ApiNativeAlertButtonStyle>);
ApiNativeAlertButton fromJson(const JsonValue& value, std::type_identity<ApiNativeAlertButton>);
NativeAlertLocalizedTexts fromJson(const JsonValue& value, std::type_identity<NativeAlertLocalizedTexts>);
ApiNode fromJson(const JsonValue& value, std::type_identity<ApiNode>);

}  // namespace tvm
