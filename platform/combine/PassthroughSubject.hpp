#pragma once

#include <boost/signals2/signal.hpp>
#include <memory>

#include "platform/combine/Publisher.hpp"
#include "platform/concurrency/TaskContext.hpp"

namespace combine {

/// A multicast subject: `send` calls every subscriber attached at that moment, synchronously, on the
/// sending thread, before it returns. It keeps no history. Subscribing and cancelling are thread-safe
/// and allowed during delivery.
template <typename T>
class PassthroughSubject {
public:
    PassthroughSubject() : signal_(std::make_shared<Signal>()) {}

    void send(const T& value) const { (*signal_)(value); }

    [[nodiscard]] AnyCancellable sink(typename AnyPublisher<T>::Subscriber receive) const {
        return connect(signal_, std::move(receive));
    }

    AnyPublisher<T> eraseToAnyPublisher() const {
        std::weak_ptr<Signal> weak = signal_;
        return AnyPublisher<T>([weak](typename AnyPublisher<T>::Subscriber receive) {
            auto signal = weak.lock();
            return signal ? connect(signal, std::move(receive)) : AnyCancellable();
        });
    }

    std::size_t subscriberCount() const { return signal_->num_slots(); }

private:
    using Signal = boost::signals2::signal<void(const T&)>;

    static AnyCancellable connect(const std::shared_ptr<Signal>& signal,
                                  typename AnyPublisher<T>::Subscriber receive) {
        // One misbehaving subscriber must not keep the others from their values.
        auto connection = signal->connect([receive = std::move(receive)](const T& value) {
            try {
                receive(value);
            } catch (...) {
                concurrency::reportFault("a subscriber threw while receiving a value");
            }
        });
        return AnyCancellable([connection]() mutable { connection.disconnect(); });
    }

    std::shared_ptr<Signal> signal_;
};

}  // namespace combine
