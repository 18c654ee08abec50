/*
 * Builds a notification creative from its JSON document. The outer reader walks into
 * CreativeDefinition and then Options. The nested fromJson overloads are picked by their
 * std::type_identity tag when `required<T>` asks for that type, and they read the Notification
 * object and its three keys.
 */
#include "PrivateSide/Legacy/NotificationCreativeDefinition.hpp"

#include <utility>

namespace tvm {

NotificationCreativeDefinition::NotificationCreativeDefinition(NotificationOptions options)
    : options(std::move(options)) {}

NotificationDisplay fromJson(const JsonValue& value, std::type_identity<NotificationDisplay>) {
    const auto object = value.object();
    NotificationDisplay result;
    // Keys are read in the order Title, Description, Delay; Delay must read as an int64.
    result.title = object.required<std::string>("Title");
    result.description = object.required<std::string>("Description");
    result.delay = object.required<std::int64_t>("Delay");
    return result;
}

NotificationOptions fromJson(const JsonValue& value, std::type_identity<NotificationOptions>) {
    return NotificationOptions{.notification = value.object().required<NotificationDisplay>("Notification")};
}

std::shared_ptr<NotificationCreativeDefinition> fromJson(
    const JsonValue& value, std::type_identity<std::shared_ptr<NotificationCreativeDefinition>>) {
    // The CreativeDefinition value is taken as a plain JsonValue and viewed as an object so that
    // its Options can be read by key.
    const auto creative =
        value.object().required<JsonValue>(CreativeDefinition::CreativeKeys::creativeDefinition).object();
    auto options =
        creative.required<NotificationOptions>(CreativeDefinition::CreativeDefinitionKeys::options);
    return std::make_shared<NotificationCreativeDefinition>(std::move(options));
}

}  // namespace tvm
