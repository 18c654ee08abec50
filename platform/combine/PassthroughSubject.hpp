#pragma once

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/combine/Publisher.hpp"
#include "platform/concurrency/TaskContext.hpp"

namespace combine {

/// A multicast subject: `send` calls every subscriber attached at that moment, synchronously, on the
/// sending thread, in the order they subscribed, before it returns. It keeps no history. Subscribing and
/// cancelling are thread-safe and allowed during delivery: a subscriber attached during a send is not
/// called by it, one cancelled during a send is not called after its cancellation returned (a call under
/// way on another thread may still finish).
///
/// A send takes the subject's lock only to take hold of the current list of subscribers; the calls run
/// outside it, one atomic check each. The list is copied only when it changes while a send is under way,
/// so a send allocates nothing and takes no lock per subscriber.
template <typename T>
class PassthroughSubject {
public:
    PassthroughSubject() : state_(std::make_shared<State>()) {}

    void send(const T& value) const {
        State& state = *state_;
        std::shared_ptr<const List> list;
        {
            std::lock_guard lock(state.mutex);
            list = state.list;
            state.sending.fetch_add(1, std::memory_order_relaxed);
        }
        for (const auto& slot : *list) {
            if (!slot->active.load(std::memory_order_acquire)) continue;
            // One misbehaving subscriber must not keep the others from their values.
            try {
                slot->receive(value);
            } catch (...) {
                concurrency::reportFault("a subscriber threw while receiving a value");
            }
        }
        // Its reads of the list come before a change in place that sees this.
        state.sending.fetch_sub(1, std::memory_order_release);
    }

    [[nodiscard]] AnyCancellable sink(typename AnyPublisher<T>::Subscriber receive) const {
        return connect(state_, std::move(receive));
    }

    AnyPublisher<T> eraseToAnyPublisher() const {
        std::weak_ptr<State> weak = state_;
        return AnyPublisher<T>([weak](typename AnyPublisher<T>::Subscriber receive) {
            auto state = weak.lock();
            return state ? connect(state, std::move(receive)) : AnyCancellable();
        });
    }

    std::size_t subscriberCount() const {
        std::lock_guard lock(state_->mutex);
        return state_->list->size();
    }

private:
    struct Slot {
        explicit Slot(typename AnyPublisher<T>::Subscriber function) : receive(std::move(function)) {}
        const typename AnyPublisher<T>::Subscriber receive;
        std::atomic<bool> active{true};
    };
    using List = std::vector<std::shared_ptr<Slot>>;

    struct State {
        std::mutex mutex;
        // Never null. Changed in place while no send is under way, else replaced by a changed copy, so
        // that the sends under way keep the list they took.
        std::shared_ptr<List> list = std::make_shared<List>();
        // Sends under way, whichever list they took; raised under `mutex`.
        std::atomic<std::size_t> sending{0};

        /// The list to change; the caller holds `mutex`.
        List& writableList() {
            if (sending.load(std::memory_order_acquire) > 0) list = std::make_shared<List>(*list);
            return *list;
        }
    };

    static AnyCancellable connect(const std::shared_ptr<State>& state,
                                  typename AnyPublisher<T>::Subscriber receive) {
        auto slot = std::make_shared<Slot>(std::move(receive));
        {
            std::lock_guard lock(state->mutex);
            state->writableList().push_back(slot);
        }
        // Weak both ways: a handle keeps neither the subject nor what the subscriber holds alive.
        return AnyCancellable(
            [weakState = std::weak_ptr<State>(state), weakSlot = std::weak_ptr<Slot>(slot)] {
                auto slot = weakSlot.lock();
                if (!slot) return;
                slot->active.store(false, std::memory_order_release);
                auto state = weakState.lock();
                if (!state) return;
                // `slot` outlives the lock: what the subscriber holds is never released under it.
                std::lock_guard lock(state->mutex);
                const auto found = std::ranges::find(*state->list, slot);
                if (found == state->list->end()) return;
                const auto index = found - state->list->begin();
                List& list = state->writableList();
                list.erase(list.begin() + index);
            });
    }

    std::shared_ptr<State> state_;
};

}  // namespace combine
