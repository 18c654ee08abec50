#include "PrivateSide/Core/CoreAppLifecycleObserver.hpp"

#include <utility>

#include "platform/foundation/Date.hpp"
#include "platform/foundation/NotificationPublisher.hpp"
#include "platform/uikit/UIApplication.hpp"

namespace tvm {

CoreAppLifecycleObserverImpl::CoreAppLifecycleObserverImpl(
    CurrentTimeProvider currentTimeProvider, std::shared_ptr<foundation::NotificationCenter> center)
    : currentTimeProvider_(currentTimeProvider ? std::move(currentTimeProvider) : CurrentTimeProvider([] {
          return foundation::Date::now().millisecondsSince1970();
      })),
      center_(center ? std::move(center) : foundation::NotificationCenter::defaultCenter()) {}

combine::AnyPublisher<std::optional<std::int64_t>> CoreAppLifecycleObserverImpl::publisher(
    const char* name) const {
    auto now = currentTimeProvider_;
    auto stamp = [now](const foundation::Notification&) -> std::optional<std::int64_t> { return now(); };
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
