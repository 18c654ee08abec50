#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/combine/PassthroughSubject.hpp"

namespace combine {

/// A subject that holds its latest value and hands it to every new subscriber at once.
///
/// Values are numbered as they are set; each subscription passes values on one at a time and only when
/// they are newer than the last one it passed on. So when sends race with each other or with a new
/// subscription, a subscriber may miss an intermediate value but never ends on an older value than the
/// subject holds.
template <typename T>
class CurrentValueSubject {
public:
    explicit CurrentValueSubject(T initial) : state_(std::make_shared<State>(std::move(initial))) {}

    T value() const {
        std::lock_guard lock(state_->mutex);
        return state_->value;
    }

    void send(const T& value) const {
        Numbered numbered;
        {
            std::lock_guard lock(state_->mutex);
            state_->value = value;
            numbered = Numbered{++state_->sequence, value};
        }
        state_->subject.send(numbered);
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
    struct Numbered {
        std::uint64_t sequence = 0;
        T value{};
    };

    struct Gate {
        std::recursive_mutex mutex;
        bool delivered = false;
        std::uint64_t last = 0;
    };

    struct State {
        explicit State(T initial) : value(std::move(initial)) {}
        mutable std::mutex mutex;
        T value;
        std::uint64_t sequence = 0;
        PassthroughSubject<Numbered> subject;
    };

    static AnyCancellable subscribe(const std::shared_ptr<State>& state,
                                    typename AnyPublisher<T>::Subscriber receive) {
        // One delivery at a time per subscription (re-entrant, so the subscriber may send to this
        // subject), and never a value older than the last one passed on.
        auto gate = std::make_shared<Gate>();
        auto passOn = [receive, gate](const Numbered& numbered) {
            std::lock_guard lock(gate->mutex);
            if (gate->delivered && numbered.sequence <= gate->last) return;
            gate->delivered = true;
            gate->last = numbered.sequence;
            receive(numbered.value);
        };
        Numbered current;
        AnyCancellable cancellable;
        {
            std::lock_guard lock(state->mutex);
            current = Numbered{state->sequence, state->value};
            cancellable = state->subject.sink(passOn);
        }
        // Delivered outside the lock: the subscriber may read or send to this subject.
        passOn(current);
        return cancellable;
    }

    std::shared_ptr<State> state_;
};

}  // namespace combine
