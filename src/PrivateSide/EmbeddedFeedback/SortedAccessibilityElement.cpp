/*
 * Orders a screen's recorded accessibility elements and publishes that order on its root view.
 */
#include "PrivateSide/EmbeddedFeedback/SortedAccessibilityElement.hpp"

#include <algorithm>

#include "platform/uikit/UIView.hpp"

namespace tvm {

std::vector<std::shared_ptr<objc::Object>> accessibilityOrder(
    const std::vector<SortedAccessibilityElement>& entries) {
    // `entries` is const, so the elements are moved out of a copy.
    auto sorted = entries;
    // A stable sort keeps equal priorities in the order they were appended, e.g. priorities 1, 5,
    // 1 give 5, then the first 1, then the second 1.
    std::ranges::stable_sort(sorted,
                             [](const auto& a, const auto& b) { return a.sortPriority > b.sortPriority; });
    std::vector<std::shared_ptr<objc::Object>> elements;
    elements.reserve(sorted.size());
    for (auto& entry : sorted) elements.push_back(std::move(entry.element));
    return elements;
}

void publishAccessibilityOrder(uikit::UIView& rootView,
                               const std::vector<SortedAccessibilityElement>& entries) {
    rootView.setAccessibilityViewIsModal(true);
    rootView.setAccessibilityElements(accessibilityOrder(entries));
}

}  // namespace tvm
