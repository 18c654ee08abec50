/*
 * Turns the application's foreground and background notifications, taken from an injected
 * notification centre, into publishers. Each publisher emits the wall-clock time in milliseconds
 * since 1970 at which a notification arrived.
 */
#include "PrivateSide/Core/CoreAppLifecycleObserver.hpp"

#include <utility>

#include "platform/foundation/Date.hpp"
#include "platform/foundation/NotificationPublisher.hpp"
#include "platform/uikit/UIApplication.hpp"

namespace tvm {

CoreAppLifecycleObserverImpl::CoreAppLifecycleObserverImpl(
    WallClock wallClock, std::shared_ptr<foundation::NotificationCenter> center)
    : wallClock_(std::move(wallClock)), center_(std::move(center)) {}

combine::AnyPublisher<std::optional<std::int64_t>> CoreAppLifecycleObserverImpl::publisher(
    const char* name) const {
    // The lambda copies the wall clock, and it always returns a value. The optional exists only to
    // match the interface's element type.
    auto stamp = [now = wallClock_](const foundation::Notification&) -> std::optional<std::int64_t> {
        return now().millisecondsSince1970();
    };
    return foundation::notificationPublisher(center_, name).map(std::move(stamp));
}

combine::AnyPublisher<std::optional<std::int64_t>>
CoreAppLifecycleObserverImpl::appBackToForegroundPublisher() const {
    return publisher(uikit::UIApplication::willEnterForegroundNotification);
}

combine::AnyPublisher<std::optional<std::int64_t>>
CoreAppLifecycleObserverImpl::appMovedToBackgroundPublisher() const {
    return publisher(uikit::UIApplication::didEnterBackgroundNotification);
}

}  // namespace tvm
