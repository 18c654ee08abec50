#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/combine/AnyCancellable.hpp"

namespace combine {

/// A type-erased publisher of `T` values that never fails. Subscribing answers the subscription's
/// handle; values reach the subscriber synchronously on the sending thread. Whatever a subscriber
/// touches it must hold by shared ownership: a cancelled subscription may still be running on another
/// thread for a moment.
template <typename T>
class AnyPublisher {
public:
    using Subscriber = std::function<void(const T&)>;
    using SubscribeFunction = std::function<AnyCancellable(Subscriber)>;

    AnyPublisher() = default;
    explicit AnyPublisher(SubscribeFunction subscribe) : subscribe_(std::move(subscribe)) {}

    /// Attaches `receive`; the subscription lasts until the answered handle is cancelled or dropped.
    [[nodiscard]] AnyCancellable sink(Subscriber receive) const {
        if (!subscribe_) return AnyCancellable();
        return subscribe_(std::move(receive));
    }

    /// Values transformed by `transform`.
    template <typename Function>
    auto map(Function transform) const
        -> AnyPublisher<std::decay_t<std::invoke_result_t<Function&, const T&>>> {
        using U = std::decay_t<std::invoke_result_t<Function&, const T&>>;
        auto upstream = *this;
        return AnyPublisher<U>([upstream, transform](typename AnyPublisher<U>::Subscriber receive) {
            return upstream.sink([transform, receive](const T& value) { receive(transform(value)); });
        });
    }

    /// Only the values for which `predicate` holds.
    template <typename Predicate>
    AnyPublisher filter(Predicate predicate) const {
        auto upstream = *this;
        return AnyPublisher([upstream, predicate](Subscriber receive) {
            return upstream.sink([predicate, receive](const T& value) {
                if (predicate(value)) receive(value);
            });
        });
    }

    /// Values transformed by `transform` (answering an optional); empty answers are dropped.
    template <typename Function>
    auto compactMap(Function transform) const
        -> AnyPublisher<typename std::decay_t<std::invoke_result_t<Function&, const T&>>::value_type> {
        using U = typename std::decay_t<std::invoke_result_t<Function&, const T&>>::value_type;
        auto upstream = *this;
        return AnyPublisher<U>([upstream, transform](typename AnyPublisher<U>::Subscriber receive) {
            return upstream.sink([transform, receive](const T& value) {
                if (auto mapped = transform(value)) receive(*mapped);
            });
        });
    }

    /// Values of this publisher and of `other`, as each sends them.
    AnyPublisher merge(AnyPublisher other) const {
        auto first = *this;
        return AnyPublisher([first, other](Subscriber receive) {
            auto a = std::make_shared<AnyCancellable>(first.sink(receive));
            auto b = std::make_shared<AnyCancellable>(other.sink(receive));
            return AnyCancellable([a, b] {
                a->cancel();
                b->cancel();
            });
        });
    }

private:
    SubscribeFunction subscribe_;
};

}  // namespace combine
