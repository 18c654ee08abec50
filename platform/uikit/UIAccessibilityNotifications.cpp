/*
 * Holds the accessibility focus and a bounded log of posted notices in one process-wide state,
 * guarded by a single mutex that every accessor takes. Posting appends to the log, and tests read
 * a copy of it, set the focus, or reset both.
 */
#include "platform/uikit/UIAccessibilityNotifications.hpp"

#include <deque>
#include <mutex>

namespace uikit {
namespace {

struct State {
    std::mutex mutex;
    std::weak_ptr<objc::Object> focused;
    std::deque<UIAccessibilityNotifications::Posted> posted;
};

State& state() {
    // Never freed, so the state outlives static destruction.
    static auto* shared = new State();
    return *shared;
}

}  // namespace

void UIAccessibilityNotifications::post(UIAccessibilityNotification notification,
                                        const std::shared_ptr<objc::Object>& argument) {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    // The log never grows past recordLimit: with 256 kept, a 257th post drops the oldest first.
    if (shared.posted.size() == recordLimit) shared.posted.pop_front();
    // The argument is kept weakly, so a recorded notice does not keep its argument alive.
    shared.posted.push_back({notification, argument});
}

std::shared_ptr<objc::Object> UIAccessibilityNotifications::focusedElement() {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    return shared.focused.lock();
}

void UIAccessibilityNotifications::setFocusedElement(std::weak_ptr<objc::Object> element) {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    shared.focused = std::move(element);
}

std::vector<UIAccessibilityNotifications::Posted> UIAccessibilityNotifications::posted() {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    // Returns a copy, so the caller can read it after the lock is released.
    return {shared.posted.begin(), shared.posted.end()};
}

void UIAccessibilityNotifications::reset() {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    shared.focused.reset();
    shared.posted.clear();
}

}  // namespace uikit
