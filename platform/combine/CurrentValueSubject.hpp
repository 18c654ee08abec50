#pragma once

#include <mutex>

#include "platform/combine/PassthroughSubject.hpp"

namespace combine {

/// A subject that holds its latest value and hands it to every new subscriber at once.
template <typename T>
class CurrentValueSubject {
public:
    explicit CurrentValueSubject(T initial) : state_(std::make_shared<State>(std::move(initial))) {}

    T value() const {
        std::lock_guard lock(state_->mutex);
        return state_->value;
    }

    void send(const T& value) const {
        {
            std::lock_guard lock(state_->mutex);
            state_->value = value;
        }
        state_->subject.send(value);
    }

    [[nodiscard]] AnyCancellable sink(typename AnyPublisher<T>::Subscriber receive) const {
        return subscribe(state_, std::move(receive));
    }

    AnyPublisher<T> eraseToAnyPublisher() const {
        std::weak_ptr<State> weak = state_;
        return AnyPublisher<T>([weak](typename AnyPublisher<T>::Subscriber receive) {
            auto state = weak.lock();
            return state ? subscribe(state, std::move(receive)) : AnyCancellable();
        });
    }

    std::size_t subscriberCount() const { return state_->subject.subscriberCount(); }

private:
    struct State {
        explicit State(T initial) : value(std::move(initial)) {}
        mutable std::mutex mutex;
        T value;
        PassthroughSubject<T> subject;
    };

    static AnyCancellable subscribe(const std::shared_ptr<State>& state,
                                    typename AnyPublisher<T>::Subscriber receive) {
        T current;
        AnyCancellable cancellable;
        {
            std::lock_guard lock(state->mutex);
            current = state->value;
            cancellable = state->subject.sink(receive);
        }
        // Delivered outside the lock: the subscriber may read or send to this subject.
        receive(current);
        return cancellable;
    }

    std::shared_ptr<State> state_;
};

}  // namespace combine
