#pragma once

#include "PrivateSide/Common/Time/Clock.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/combine/Publisher.hpp"
#include "platform/foundation/NotificationCenter.hpp"

namespace tvm {

/// The application's foreground and background transitions as publishers of their time in milliseconds
/// since 1970. Each read builds a new publisher.
class CoreAppLifecycleObserver {
public:
    virtual ~CoreAppLifecycleObserver() = default;
    virtual combine::AnyPublisher<std::optional<std::int64_t>> appBackToForegroundPublisher() const = 0;
    virtual combine::AnyPublisher<std::optional<std::int64_t>> appMovedToBackgroundPublisher() const = 0;
};

class CoreAppLifecycleObserverImpl final : public CoreAppLifecycleObserver {
public:
    /// Stamps each notification with `wallClock` in milliseconds since 1970.
    CoreAppLifecycleObserverImpl(WallClock wallClock, std::shared_ptr<foundation::NotificationCenter> center);

    combine::AnyPublisher<std::optional<std::int64_t>> appBackToForegroundPublisher() const override;
    combine::AnyPublisher<std::optional<std::int64_t>> appMovedToBackgroundPublisher() const override;

private:
    combine::AnyPublisher<std::optional<std::int64_t>> publisher(const char* name) const;

    WallClock wallClock_;
    std::shared_ptr<foundation::NotificationCenter> center_;
};

}  // namespace tvm
