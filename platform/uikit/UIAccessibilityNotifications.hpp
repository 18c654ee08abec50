#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/objc/Object.hpp"

namespace uikit {

/// The notices an application posts to assistive technologies.
enum class UIAccessibilityNotification { screenChanged, layoutChanged, announcement };

/// What VoiceOver is focused on and what the application told it. Headless, no screen reader runs: the
/// focus is whatever a test sets, and every posted notice is recorded. Safe from any thread.
struct UIAccessibilityNotifications {
    struct Posted {
        UIAccessibilityNotification notification;
        std::weak_ptr<objc::Object> argument;
    };

    /// At most this many notices are kept; older ones are dropped.
    static constexpr std::size_t recordLimit = 256;

    /// `UIAccessibility.post(notification:argument:)`.
    static void post(UIAccessibilityNotification notification, const std::shared_ptr<objc::Object>& argument);

    /// `UIAccessibility.focusedElement(using: .notificationVoiceOver)`: null when nothing is focused (or the
    /// focused element has gone).
    static std::shared_ptr<objc::Object> focusedElement();

    // Test drivers.
    static void setFocusedElement(std::weak_ptr<objc::Object> element);
    static std::vector<Posted> posted();
    static void reset();
};

}  // namespace uikit
