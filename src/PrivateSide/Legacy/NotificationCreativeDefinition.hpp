#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "PrivateSide/Common/Network/JsonDecoding.hpp"
#include "PrivateSide/Legacy/CreativeDefinition.hpp"

namespace tvm {

// A local-notification creative. Only its document form exists; nothing in the system reads one.

/// "Title", "Description" and "Delay" (an integer), all required.
struct NotificationDisplay {
    std::string title{};
    std::string description{};
    std::int64_t delay = 0;
    bool operator==(const NotificationDisplay&) const = default;
};

/// "Notification", required.
struct NotificationOptions {
    NotificationDisplay notification{};
    bool operator==(const NotificationOptions&) const = default;
};

class NotificationCreativeDefinition final : public CreativeDefinition, public CreativeProtocol {
public:
    /// A creative of the kind `notification`.
    explicit NotificationCreativeDefinition(NotificationOptions options);

    CreativeType creativeType() const override { return creativeType_; }
    void setCreativeType(CreativeType type) override { creativeType_ = type; }

    const NotificationOptions options;

private:
    CreativeType creativeType_ = CreativeType::notification;
};

NotificationDisplay fromJson(const JsonValue& value, std::type_identity<NotificationDisplay>);
NotificationOptions fromJson(const JsonValue& value, std::type_identity<NotificationOptions>);
/// Reads {"CreativeDefinition": {"Options": {"Notification": {...}}}}; a "CreativeID" is not read.
std::shared_ptr<NotificationCreativeDefinition> fromJson(
    const JsonValue& value, std::type_identity<std::shared_ptr<NotificationCreativeDefinition>>);

}  // namespace tvm
