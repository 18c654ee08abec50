#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "PrivateSide/Common/Network/JsonDecoding.hpp"
#include "PrivateSide/Common/RawValues.hpp"

namespace tvm {

// The elements of a native form page's main area as sent. Decode only. Every kind carries its texts
// twice: "defaultContent" and "localizedContent" (language code to a text record of the same shape).
// Strict inside an element: a missing required member, a member of the wrong JSON type or a text that
// is no raw value of its enumeration fails the whole element (the main area then drops it).

enum class ApiNAFTextChoiceAnswerType { single };
enum class ApiNAFTextChoiceLayout { vertical, horizontal };
enum class ApiNAFTextChoiceButtonsKind { primary, secondary };
enum class ApiNAFSelectedHighlight { individual, cumulative };

inline constexpr RawValueTable<ApiNAFTextChoiceAnswerType, 1> kApiNAFTextChoiceAnswerTypeRawValues{{
    {ApiNAFTextChoiceAnswerType::single, "SINGLE"},
}};
inline constexpr RawValueTable<ApiNAFTextChoiceLayout, 2> kApiNAFTextChoiceLayoutRawValues{{
    {ApiNAFTextChoiceLayout::vertical, "VERTICAL"},
    {ApiNAFTextChoiceLayout::horizontal, "HORIZONTAL"},
}};
inline constexpr RawValueTable<ApiNAFTextChoiceButtonsKind, 2> kApiNAFTextChoiceButtonsKindRawValues{{
    {ApiNAFTextChoiceButtonsKind::primary, "PRIMARY"},
    {ApiNAFTextChoiceButtonsKind::secondary, "SECONDARY"},
}};
inline constexpr RawValueTable<ApiNAFSelectedHighlight, 2> kApiNAFSelectedHighlightRawValues{{
    {ApiNAFSelectedHighlight::individual, "INDIVIDUAL"},
    {ApiNAFSelectedHighlight::cumulative, "CUMULATIVE"},
}};

/// The label of one choice, in the "choices" object of a choice kind's text record.
struct ApiNAFChoiceText {
    std::string label;
};

// Text choice.

struct ApiNAFTextChoiceOptions {
    std::optional<ApiNAFTextChoiceLayout> choicesLayoutOnPortrait;
    std::optional<ApiNAFTextChoiceButtonsKind> buttonsKind;
};

struct ApiNAFTextChoiceEntry {
    std::string choiceId;
    std::optional<bool> openText;  // true: choosing it asks for a free text
};

struct ApiNAFTextChoiceLocalizedText {
    std::string questionText;
    std::map<std::string, ApiNAFChoiceText> choices;  // choice id to label
};

struct ApiNAFTextChoiceElement {
    std::string elementId;
    ApiNAFTextChoiceAnswerType answerType = ApiNAFTextChoiceAnswerType::single;
    std::optional<ApiNAFTextChoiceOptions> elementOptions;
    std::vector<ApiNAFTextChoiceEntry> choices;  // the choices and their order
    std::map<std::string, ApiNAFTextChoiceLocalizedText> localizedContent;
    ApiNAFTextChoiceLocalizedText defaultContent;
};

// Icon choice.

struct ApiNAFIconChoiceOptions {
    std::optional<ApiNAFSelectedHighlight> selectedHighlight;
};

/// One source of an icon; both texts are interpreted by the mapping.
struct ApiNAFIconSource {
    std::string sourceType;
    std::string sourceKey;
};

/// The icon drawn in the unselected and in the selected state.
struct ApiNAFIcon {
    std::optional<std::vector<ApiNAFIconSource>> unselected;
    std::optional<std::vector<ApiNAFIconSource>> selected;
};

struct ApiNAFIconChoice {
    std::string choiceId;
    std::optional<ApiNAFIcon> icon;
};

struct ApiNAFIconChoiceLocalizedText {
    std::string questionText;
    std::map<std::string, ApiNAFChoiceText> choices;  // choice id to label
};

struct ApiNAFIconChoiceElement {
    std::string elementId;
    std::optional<ApiNAFIconChoiceOptions> elementOptions;
    std::vector<ApiNAFIconChoice> choices;
    std::map<std::string, ApiNAFIconChoiceLocalizedText> localizedContent;
    ApiNAFIconChoiceLocalizedText defaultContent;
};

// NPS, open text and descriptive text.

struct ApiNAFNpsLocalizedText {
    std::string questionText;
    std::optional<std::string> leftLabel;
    std::optional<std::string> rightLabel;
};

struct ApiNAFNpsElement {
    std::string elementId;
    std::map<std::string, ApiNAFNpsLocalizedText> localizedContent;
    ApiNAFNpsLocalizedText defaultContent;
};

struct ApiNAFOpenTextLocalizedText {
    std::string questionText;
    std::optional<std::string> placeholder;
};

struct ApiNAFOpenTextElement {
    std::string elementId;
    std::map<std::string, ApiNAFOpenTextLocalizedText> localizedContent;
    ApiNAFOpenTextLocalizedText defaultContent;
};

struct ApiNAFDescriptiveTextLocalizedText {
    std::string title;
};

struct ApiNAFDescriptiveTextElement {
    std::string elementId;
    std::map<std::string, ApiNAFDescriptiveTextLocalizedText> localizedContent;
    ApiNAFDescriptiveTextLocalizedText defaultContent;
};

/// One main-area element, its kind named by "elementType" beside the kind's own members: "TEXT_CHOICE",
/// "ICON_CHOICE", "NPS", "OPEN_TEXT" or "DESCRIPTIVE_TEXT", exactly (letter case included).
struct ApiNAFElement {
    std::variant<ApiNAFTextChoiceElement, ApiNAFIconChoiceElement, ApiNAFNpsElement, ApiNAFOpenTextElement,
                 ApiNAFDescriptiveTextElement>
        value;
};

/// An "elementType" that names no main-area kind; it carries the text as sent.
struct ApiNAFElementDecodingError {
    std::string type;
    /// `unsupportedType("…")`.
    std::string description() const;
};

ApiNAFTextChoiceAnswerType fromJson(const JsonValue& value, std::type_identity<ApiNAFTextChoiceAnswerType>);
ApiNAFTextChoiceLayout fromJson(const JsonValue& value, std::type_identity<ApiNAFTextChoiceLayout>);
ApiNAFTextChoiceButtonsKind fromJson(const JsonValue& value, std::type_identity<ApiNAFTextChoiceButtonsKind>);
ApiNAFSelectedHighlight fromJson(const JsonValue& value, std::type_identity<ApiNAFSelectedHighlight>);
ApiNAFChoiceText fromJson(const JsonValue& value, std::type_identity<ApiNAFChoiceText>);
ApiNAFTextChoiceOptions fromJson(const JsonValue& value, std::type_identity<ApiNAFTextChoiceOptions>);
ApiNAFTextChoiceEntry fromJson(const JsonValue& value, std::type_identity<ApiNAFTextChoiceEntry>);
ApiNAFTextChoiceLocalizedText fromJson(const JsonValue& value,
                                       std::type_identity<ApiNAFTextChoiceLocalizedText>);
ApiNAFIconChoiceOptions fromJson(const JsonValue& value, std::type_identity<ApiNAFIconChoiceOptions>);
ApiNAFIconSource fromJson(const JsonValue& value, std::type_identity<ApiNAFIconSource>);
ApiNAFIcon fromJson(const JsonValue& value, std::type_identity<ApiNAFIcon>);
ApiNAFIconChoice fromJson(const JsonValue& value, std::type_identity<ApiNAFIconChoice>);
ApiNAFIconChoiceLocalizedText fromJson(const JsonValue& value,
                                       std::type_identity<ApiNAFIconChoiceLocalizedText>);
ApiNAFNpsLocalizedText fromJson(const JsonValue& value, std::type_identity<ApiNAFNpsLocalizedText>);
ApiNAFOpenTextLocalizedText fromJson(const JsonValue& value, std::type_identity<ApiNAFOpenTextLocalizedText>);
ApiNAFDescriptiveTextLocalizedText fromJson(const JsonValue& value,
                                            std::type_identity<ApiNAFDescriptiveTextLocalizedText>);
ApiNAFElement fromJson(const JsonValue& value, std::type_identity<ApiNAFElement>);

}  // namespace tvm
