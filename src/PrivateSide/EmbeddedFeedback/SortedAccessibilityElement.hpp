#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/objc/Object.hpp"

namespace uikit {
class UIView;
}  // namespace uikit

namespace tvm {

/// One element the dialog's screens expose to assistive technologies, with its rank: a higher
/// `sortPriority` is read earlier. The screens append one per label, button or text box as they build.
struct SortedAccessibilityElement {
    std::shared_ptr<objc::Object> element{};
    std::int64_t sortPriority = 0;
};

/// The elements by descending priority; equal priorities keep the order they were appended in.
std::vector<std::shared_ptr<objc::Object>> accessibilityOrder(
    const std::vector<SortedAccessibilityElement>& entries);

/// Publishes a finished screen's order on its root view: the view becomes modal for accessibility (what
/// lies behind the dialog is ignored) and its accessibility elements become `accessibilityOrder` of
/// `entries` (an empty order when nothing was recorded). Main thread.
void publishAccessibilityOrder(uikit::UIView& rootView,
                               const std::vector<SortedAccessibilityElement>& entries);

}  // namespace tvm
