/*
 * Registers each notification class as a direct subclass of the runtime's root class and backs the
 * accessors that stand in for null links. Each reference accessor returns a function-local empty
 * object when its pointer is null, so callers can chain
 * `notification().request().content().userInfo()` without checks. `makeTapped` builds the whole
 * chain from content up to the response, with the default action identifier.
 */
#include "platform/usernotifications/UNNotification.hpp"

#include "platform/objc/Runtime.hpp"

namespace usernotifications {

namespace {

const objc::Class& rootSubclass(std::string_view name) {
    return objc::classNamed(name, *objc::Runtime::shared().lookUpClass(objc::Runtime::rootClassName));
}

}  // namespace

const objc::Class& UNNotificationContent::classObject() {
    // The class is looked up once; later calls reuse the stored reference.
    static const objc::Class& cls = rootSubclass("UNNotificationContent");
    return cls;
}

const objc::Class& UNNotificationRequest::classObject() {
    static const objc::Class& cls = rootSubclass("UNNotificationRequest");
    return cls;
}

const objc::Class& UNNotification::classObject() {
    static const objc::Class& cls = rootSubclass("UNNotification");
    return cls;
}

const objc::Class& UNNotificationResponse::classObject() {
    static const objc::Class& cls = rootSubclass("UNNotificationResponse");
    return cls;
}

const UNNotificationContent& UNNotificationRequest::content() const noexcept {
    // One shared empty content serves every request without content; it is only ever handed out as
    // const.
    static const UNNotificationContent empty({}, "");
    return content_ ? *content_ : empty;
}

const UNNotificationRequest& UNNotification::request() const noexcept {
    // This empty request has null content itself, so its `content()` falls back to the empty
    // content above.
    static const UNNotificationRequest empty("", nullptr);
    return request_ ? *request_ : empty;
}

const UNNotification& UNNotificationResponse::notification() const noexcept {
    static const UNNotification empty(nullptr);
    return notification_ ? *notification_ : empty;
}

std::shared_ptr<UNNotificationResponse> UNNotificationResponse::makeTapped(
    foundation::PropertyListDictionary userInfo, std::string categoryIdentifier,
    std::string requestIdentifier) {
    auto content =
        std::make_shared<UNNotificationContent>(std::move(userInfo), std::move(categoryIdentifier));
    auto request = std::make_shared<UNNotificationRequest>(std::move(requestIdentifier), std::move(content));
    // The action identifier is left to its default, the one a plain tap reports.
    return std::make_shared<UNNotificationResponse>(std::make_shared<UNNotification>(std::move(request)));
}

}  // namespace usernotifications
