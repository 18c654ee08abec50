#pragma once

#include <memory>
#include <string>

#include "platform/combine/Publisher.hpp"
#include "platform/foundation/NotificationCenter.hpp"

namespace foundation {

/// The notifications named `name` from `object` (every sender when null) as a publisher. Each
/// subscription is one observer registration, removed when the subscription is cancelled. The
/// centre is held weakly: a subscription never keeps it alive.
inline combine::AnyPublisher<Notification> notificationPublisher(std::shared_ptr<NotificationCenter> center,
                                                                 std::string name,
                                                                 const void* object = nullptr) {
    std::weak_ptr<NotificationCenter> weak = center;
    return combine::AnyPublisher<Notification>(
        [weak, name = std::move(name), object](combine::AnyPublisher<Notification>::Subscriber receive) {
            auto strong = weak.lock();
            if (!strong) return combine::AnyCancellable();
            auto token = strong->addObserver(name, object, std::move(receive));
            return combine::AnyCancellable([weak, token] {
                if (auto c = weak.lock()) c->removeObserver(token);
            });
        });
}

}  // namespace foundation
