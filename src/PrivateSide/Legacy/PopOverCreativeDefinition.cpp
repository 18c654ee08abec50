/*
 * Builds a pop-over creative from its JSON document, with one fromJson overload per nested struct,
 * each picked by its std::type_identity tag when a parent calls `required<T>` or `optional<T>`.
 * Reading goes top down: the outer reader takes CreativeID and Options; Options reads Title,
 * Description, Buttons and SizeAndStyle; Buttons reads each button. Keys that may be absent go
 * through `optional`, which leaves the field empty.
 */
#include "PrivateSide/Legacy/PopOverCreativeDefinition.hpp"

#include <utility>

namespace tvm {

PopOverCreativeDefinition::PopOverCreativeDefinition(PopOverOptions options, std::string creativeID)
    : options(std::move(options)), creativeID(std::move(creativeID)) {}

namespace {

// Title and description share the same five keys, so one template reads both; Text is any type
// with text, color, size, alignment and bold members.
template <typename Text>
Text readText(const JsonValue& value) {
    const auto object = value.object();
    Text result;
    result.text = object.required<std::string>("Text");
    result.color = object.required<std::string>("Color");
    result.size = object.required<std::string>("Size");
    result.alignment = object.required<std::string>("Alignment");
    result.bold = object.required<bool>("Bold");
    return result;
}

}  // namespace

PopOverTitle fromJson(const JsonValue& value, std::type_identity<PopOverTitle>) {
    return readText<PopOverTitle>(value);
}

PopOverDescription fromJson(const JsonValue& value, std::type_identity<PopOverDescription>) {
    return readText<PopOverDescription>(value);
}

PopOverButton fromJson(const JsonValue& value, std::type_identity<PopOverButton>) {
    const auto object = value.object();
    PopOverButton result;
    result.text = object.required<std::string>("Text");
    result.color = object.required<std::string>("Color");
    result.backgroundColor = object.required<std::string>("BackgroundColor");
    // An absent BorderColor leaves borderColor empty; every other button key is required.
    result.borderColor = object.optional<std::string>("BorderColor");
    result.action = object.required<std::string>("Action");
    return result;
}

PopOverButtons fromJson(const JsonValue& value, std::type_identity<PopOverButtons>) {
    const auto object = value.object();
    PopOverButtons result;
    result.number = object.required<std::int64_t>("Number");
    result.buttonStyle = object.required<std::string>("ButtonStyle");
    result.linkColor = object.required<std::string>("LinkColor");
    result.linkAlignment = object.required<std::string>("LinkAlignment");
    // This BorderRadius is separate from the one in SizeAndStyle; both are optional and read
    // independently.
    result.borderRadius = object.optional<std::int64_t>("BorderRadius");
    result.buttonAlignment = object.required<std::string>("ButtonAlignment");
    result.buttonOne = object.required<PopOverButton>("ButtonOne");
    // Only the first button is required; an absent ButtonTwo leaves buttonTwo empty, whatever
    // Number holds.
    result.buttonTwo = object.optional<PopOverButton>("ButtonTwo");
    result.closeButtonColor = object.optional<std::string>("CloseButtonColor");
    return result;
}

PopOverSizeAndStyle fromJson(const JsonValue& value, std::type_identity<PopOverSizeAndStyle>) {
    const auto object = value.object();
    PopOverSizeAndStyle result;
    result.contentSpacing = object.required<std::string>("ContentSpacing");
    result.interceptColor = object.required<std::string>("InterceptColor");
    result.borderRadius = object.optional<std::int64_t>("BorderRadius");
    result.dropShadow = object.optional<std::string>("DropShadow");
    result.backgroundScreen = object.optional<std::string>("BackgroundScreen");
    return result;
}

PopOverOptions fromJson(const JsonValue& value, std::type_identity<PopOverOptions>) {
    const auto object = value.object();
    PopOverOptions result;
    result.title = object.required<PopOverTitle>("Title");
    result.description = object.required<PopOverDescription>("Description");
    result.buttons = object.required<PopOverButtons>("Buttons");
    result.sizeAndStyle = object.required<PopOverSizeAndStyle>("SizeAndStyle");
    // An absent ThemeOverriddenThroughSdk reads as false.
    result.themeOverriddenThroughSdk = object.optional<bool>("ThemeOverriddenThroughSdk").value_or(false);
    return result;
}

std::shared_ptr<PopOverCreativeDefinition> fromJson(
    const JsonValue& value, std::type_identity<std::shared_ptr<PopOverCreativeDefinition>>) {
    const auto creative =
        value.object().required<JsonValue>(CreativeDefinition::CreativeKeys::creativeDefinition).object();
    // Unlike the notification creative, this one requires the id and stores it on the creative.
    auto creativeID = creative.required<std::string>(CreativeDefinition::CreativeDefinitionKeys::creativeID);
    auto options = creative.required<PopOverOptions>(CreativeDefinition::CreativeDefinitionKeys::options);
    return std::make_shared<PopOverCreativeDefinition>(std::move(options), std::move(creativeID));
}

}  // namespace tvm
