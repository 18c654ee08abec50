/*
 * Decodes a form's element records and their parts from JSON. An element object carries an
 * "elementType" string that picks one of five kinds, and that kind's members sit beside the string
 * in the same object. Each kind's texts come as a map keyed by display language plus a default
 * record of the same shape. Enumerations are read from strings that must match a raw value
 * exactly, and an unknown element type fails with an unsupportedType description.
 */
#include "PrivateSide/Form/Model/ApiNAFElement.hpp"

#include "PrivateSide/Common/Logger/LogMetadata.hpp"

namespace tvm {

namespace {

// An enumeration read from a string that must equal one of the raw values exactly; any other string is
// corrupted data, not a default.
template <typename Enum, std::size_t N>
Enum decodeRawValue(const JsonValue& value, const RawValueTable<Enum, N>& table) {
    // The value must decode as a string before any lookup; a number or an object fails at this
    // step.
    const auto raw = value.as<std::string>();
    const auto found = caseForRawValue(table, raw);
    // Matching is case-sensitive, so a string that differs from a raw value only in letter case
    // also fails. The message quotes the string that was received.
    if (!found) value.fail(quotedTextLiteral(raw) + " is none of the enumeration's raw values");
    return *found;
}

// A kind's texts keyed by display language; each value is a full text record of that kind, not
// single strings.
template <typename Text>
using LocalizedTexts = std::map<std::string, Text>;

// A text choice adds a required answer type and a required list of choices, plus optional layout
// options, to the id and texts every kind has.
ApiNAFTextChoiceElement decodeTextChoice(const JsonObjectReader& object) {
    return ApiNAFTextChoiceElement{
        .elementId = object.required<std::string>("elementId"),
        .answerType = object.required<ApiNAFTextChoiceAnswerType>("answerType"),
        .elementOptions = object.optional<ApiNAFTextChoiceOptions>("elementOptions"),
        .choices = object.required<std::vector<ApiNAFTextChoiceEntry>>("choices"),
        .localizedContent =
            object.required<LocalizedTexts<ApiNAFTextChoiceLocalizedText>>("localizedContent"),
        .defaultContent = object.required<ApiNAFTextChoiceLocalizedText>("defaultContent"),
    };
}

// An icon choice has no answer type. Its choices may carry icons, and its options only pick the
// selected highlight.
ApiNAFIconChoiceElement decodeIconChoice(const JsonObjectReader& object) {
    return ApiNAFIconChoiceElement{
        .elementId = object.required<std::string>("elementId"),
        .elementOptions = object.optional<ApiNAFIconChoiceOptions>("elementOptions"),
        .choices = object.required<std::vector<ApiNAFIconChoice>>("choices"),
        .localizedContent =
            object.required<LocalizedTexts<ApiNAFIconChoiceLocalizedText>>("localizedContent"),
        .defaultContent = object.required<ApiNAFIconChoiceLocalizedText>("defaultContent"),
    };
}

// The three kinds that hold nothing but their id and texts.
template <typename Element, typename Text>
Element decodeTextOnly(const JsonObjectReader& object) {
    // Fields are set by name, so this works for any element type whose first three members are
    // these, declared in this order.
    return Element{
        .elementId = object.required<std::string>("elementId"),
        .localizedContent = object.required<LocalizedTexts<Text>>("localizedContent"),
        .defaultContent = object.required<Text>("defaultContent"),
    };
}

}  // namespace

std::string ApiNAFElementDecodingError::description() const {
    // The unknown type string goes inside unsupportedType(...), quoted by quotedTextLiteral, so an
    // empty or odd type still shows clearly.
    return "unsupportedType(" + quotedTextLiteral(type) + ")";
}

ApiNAFTextChoiceAnswerType fromJson(const JsonValue& value, std::type_identity<ApiNAFTextChoiceAnswerType>) {
    // All four enumerations share decodeRawValue, each with its own raw-value table.
    return decodeRawValue(value, kApiNAFTextChoiceAnswerTypeRawValues);
}

ApiNAFTextChoiceLayout fromJson(const JsonValue& value, std::type_identity<ApiNAFTextChoiceLayout>) {
    return decodeRawValue(value, kApiNAFTextChoiceLayoutRawValues);
}

ApiNAFTextChoiceButtonsKind fromJson(const JsonValue& value,
                                     std::type_identity<ApiNAFTextChoiceButtonsKind>) {
    return decodeRawValue(value, kApiNAFTextChoiceButtonsKindRawValues);
}

ApiNAFSelectedHighlight fromJson(const JsonValue& value, std::type_identity<ApiNAFSelectedHighlight>) {
    return decodeRawValue(value, kApiNAFSelectedHighlightRawValues);
}

ApiNAFChoiceText fromJson(const JsonValue& value, std::type_identity<ApiNAFChoiceText>) {
    // A choice's text is just its label, required.
    return ApiNAFChoiceText{.label = value.object().required<std::string>("label")};
}

// Both options are optional, so an empty options object decodes with neither set.
ApiNAFTextChoiceOptions fromJson(const JsonValue& value, std::type_identity<ApiNAFTextChoiceOptions>) {
    const auto object = value.object();
    return ApiNAFTextChoiceOptions{
        .choicesLayoutOnPortrait = object.optional<ApiNAFTextChoiceLayout>("choicesLayoutOnPortrait"),
        .buttonsKind = object.optional<ApiNAFTextChoiceButtonsKind>("buttonsKind"),
    };
}

// The choice id is required. "openText" may be absent, and its absence is kept as no value rather
// than false.
ApiNAFTextChoiceEntry fromJson(const JsonValue& value, std::type_identity<ApiNAFTextChoiceEntry>) {
    const auto object = value.object();
    return ApiNAFTextChoiceEntry{
        .choiceId = object.required<std::string>("choiceId"),
        .openText = object.optional<bool>("openText"),
    };
}

ApiNAFTextChoiceLocalizedText fromJson(const JsonValue& value,
                                       std::type_identity<ApiNAFTextChoiceLocalizedText>) {
    // Every language's record, and the default one, must have both the question text and the
    // labels map.
    const auto object = value.object();
    return ApiNAFTextChoiceLocalizedText{
        .questionText = object.required<std::string>("questionText"),
        .choices = object.required<std::map<std::string, ApiNAFChoiceText>>("choices"),
    };
}

// The options object is required to be an object, but its only member may be absent.
ApiNAFIconChoiceOptions fromJson(const JsonValue& value, std::type_identity<ApiNAFIconChoiceOptions>) {
    return ApiNAFIconChoiceOptions{
        .selectedHighlight = value.object().optional<ApiNAFSelectedHighlight>("selectedHighlight"),
    };
}

// Both parts of an icon source are required strings. An unknown source key is not rejected here;
// that is decided later against the icon table.
ApiNAFIconSource fromJson(const JsonValue& value, std::type_identity<ApiNAFIconSource>) {
    const auto object = value.object();
    return ApiNAFIconSource{
        .sourceType = object.required<std::string>("sourceType"),
        .sourceKey = object.required<std::string>("sourceKey"),
    };
}

// Either list may be absent, and an absent list stays distinct from an empty one.
ApiNAFIcon fromJson(const JsonValue& value, std::type_identity<ApiNAFIcon>) {
    const auto object = value.object();
    return ApiNAFIcon{
        .unselected = object.optional<std::vector<ApiNAFIconSource>>("unselected"),
        .selected = object.optional<std::vector<ApiNAFIconSource>>("selected"),
    };
}

// A choice without "icon" still decodes with its id alone.
ApiNAFIconChoice fromJson(const JsonValue& value, std::type_identity<ApiNAFIconChoice>) {
    const auto object = value.object();
    return ApiNAFIconChoice{
        .choiceId = object.required<std::string>("choiceId"),
        .icon = object.optional<ApiNAFIcon>("icon"),
    };
}

ApiNAFIconChoiceLocalizedText fromJson(const JsonValue& value,
                                       std::type_identity<ApiNAFIconChoiceLocalizedText>) {
    // Same shape and rules as the text choice's texts.
    const auto object = value.object();
    return ApiNAFIconChoiceLocalizedText{
        .questionText = object.required<std::string>("questionText"),
        .choices = object.required<std::map<std::string, ApiNAFChoiceText>>("choices"),
    };
}

ApiNAFNpsLocalizedText fromJson(const JsonValue& value, std::type_identity<ApiNAFNpsLocalizedText>) {
    const auto object = value.object();
    // Only the question text is required; both side labels may be absent.
    return ApiNAFNpsLocalizedText{
        .questionText = object.required<std::string>("questionText"),
        .leftLabel = object.optional<std::string>("leftLabel"),
        .rightLabel = object.optional<std::string>("rightLabel"),
    };
}

ApiNAFOpenTextLocalizedText fromJson(const JsonValue& value,
                                     std::type_identity<ApiNAFOpenTextLocalizedText>) {
    const auto object = value.object();
    // Only the question text is required; the placeholder may be absent.
    return ApiNAFOpenTextLocalizedText{
        .questionText = object.required<std::string>("questionText"),
        .placeholder = object.optional<std::string>("placeholder"),
    };
}

ApiNAFDescriptiveTextLocalizedText fromJson(const JsonValue& value,
                                            std::type_identity<ApiNAFDescriptiveTextLocalizedText>) {
    // A descriptive text carries a required title instead of a question text.
    return ApiNAFDescriptiveTextLocalizedText{.title = value.object().required<std::string>("title")};
}

ApiNAFElement fromJson(const JsonValue& value, std::type_identity<ApiNAFElement>) {
    // The kind's members stand beside "elementType" in the same object.
    const auto object = value.object();
    // The type string is compared with == against each known name, so the match is exact and
    // case-sensitive.
    const auto type = object.required<std::string>("elementType");
    if (type == "TEXT_CHOICE") return {decodeTextChoice(object)};
    if (type == "ICON_CHOICE") return {decodeIconChoice(object)};
    if (type == "NPS") return {decodeTextOnly<ApiNAFNpsElement, ApiNAFNpsLocalizedText>(object)};
    if (type == "OPEN_TEXT")
        return {decodeTextOnly<ApiNAFOpenTextElement, ApiNAFOpenTextLocalizedText>(object)};
    if (type == "DESCRIPTIVE_TEXT") {
        return {decodeTextOnly<ApiNAFDescriptiveTextElement, ApiNAFDescriptiveTextLocalizedText>(object)};
    }
    // Within a main area's list, which is read tolerantly, an element failing here is dropped and
    // its siblings are kept.
    value.fail(ApiNAFElementDecodingError{type}.description());
}

}  // namespace tvm
