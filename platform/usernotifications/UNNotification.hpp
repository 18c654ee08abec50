#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/foundation/PropertyList.hpp"
#include "platform/objc/Object.hpp"

namespace usernotifications {

/// What a scheduled local notification carries: the integration's own information and the category it
/// was scheduled with.
class UNNotificationContent : public objc::Object {
public:
    static const objc::Class& classObject();
    UNNotificationContent(foundation::PropertyListDictionary userInfo, std::string categoryIdentifier)
        : objc::Object(classObject()),
          userInfo_(std::move(userInfo)),
          categoryIdentifier_(std::move(categoryIdentifier)) {}

    const foundation::PropertyListDictionary& userInfo() const noexcept { return userInfo_; }
    const std::string& categoryIdentifier() const noexcept { return categoryIdentifier_; }

private:
    foundation::PropertyListDictionary userInfo_;
    std::string categoryIdentifier_;
};

class UNNotificationRequest : public objc::Object {
public:
    static const objc::Class& classObject();
    UNNotificationRequest(std::string identifier, std::shared_ptr<const UNNotificationContent> content)
        : objc::Object(classObject()), identifier_(std::move(identifier)), content_(std::move(content)) {}

    const std::string& identifier() const noexcept { return identifier_; }
    /// Never null: a request without content gets an empty one.
    const UNNotificationContent& content() const noexcept;

private:
    std::string identifier_;
    std::shared_ptr<const UNNotificationContent> content_;
};

class UNNotification : public objc::Object {
public:
    static const objc::Class& classObject();
    explicit UNNotification(std::shared_ptr<const UNNotificationRequest> request)
        : objc::Object(classObject()), request_(std::move(request)) {}

    /// Never null, as `content()` above.
    const UNNotificationRequest& request() const noexcept;

private:
    std::shared_ptr<const UNNotificationRequest> request_;
};

/// The user's answer to a delivered notification, which the host hands on to whoever scheduled it.
class UNNotificationResponse : public objc::Object {
public:
    static const objc::Class& classObject();
    /// The action a plain tap on the notification reports.
    static constexpr const char* defaultActionIdentifier = "com.apple.UNNotificationDefaultActionIdentifier";

    UNNotificationResponse(std::shared_ptr<const UNNotification> notification,
                           std::string actionIdentifier = defaultActionIdentifier)
        : objc::Object(classObject()),
          notification_(std::move(notification)),
          actionIdentifier_(std::move(actionIdentifier)) {}

    /// Never null, as `content()` above.
    const UNNotification& notification() const noexcept;
    const std::string& actionIdentifier() const noexcept { return actionIdentifier_; }

    /// A response to a tapped notification with this content (what a host receives for a plain tap).
    static std::shared_ptr<UNNotificationResponse> makeTapped(foundation::PropertyListDictionary userInfo,
                                                              std::string categoryIdentifier,
                                                              std::string requestIdentifier = "request");

private:
    std::shared_ptr<const UNNotification> notification_;
    std::string actionIdentifier_;
};

}  // namespace usernotifications
