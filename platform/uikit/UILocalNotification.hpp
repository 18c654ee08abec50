/*
 * Holds a notification's optional user info and category as given at construction. Nothing changes
 * them afterwards, and the accessors return references to the stored optionals.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/PropertyList.hpp"
#include "platform/objc/Object.hpp"

namespace uikit {

/// The older local-notification object: both its information and its category may be missing.
class UILocalNotification : public objc::Object {
public:
    static const objc::Class& classObject();
    UILocalNotification(std::optional<foundation::PropertyListDictionary> userInfo,
                        std::optional<std::string> category)
        : objc::Object(classObject()), userInfo_(std::move(userInfo)), category_(std::move(category)) {}

    const std::optional<foundation::PropertyListDictionary>& userInfo() const noexcept { return userInfo_; }
    const std::optional<std::string>& category() const noexcept { return category_; }

private:
    // An empty optional means no information at all, which a reader can tell apart from an empty
    // dictionary.
    std::optional<foundation::PropertyListDictionary> userInfo_;
    std::optional<std::string> category_;
};

}  // namespace uikit
