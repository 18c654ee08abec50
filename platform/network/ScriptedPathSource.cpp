/*
 * Lets a test stand in for the network. A shared State holds the latest path and the registered
 * receivers behind one mutex, and a separate recursive lock orders whole deliveries. observe
 * registers a receiver and replays the current path, send records a path and calls the registered
 * receivers, and the returned handle removes a receiver by its id.
 */
#include "platform/network/ScriptedPathSource.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace network {

struct ScriptedPathSource::State {
    mutable std::mutex mutex;
    std::optional<NWPath> current;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::shared_ptr<Receiver>> receivers;
    // Keeps deliveries from concurrent senders one at a time and in order; recursive so that a receiver
    // may send again from its own call.
    std::recursive_mutex delivery;
};

ScriptedPathSource::ScriptedPathSource(std::optional<NWPath> initial) : state_(std::make_shared<State>()) {
    state_->current = std::move(initial);
}

combine::AnyCancellable ScriptedPathSource::observe(Receiver receiver) {
    // Shared so that a delivery already under way keeps the function alive even if the receiver is
    // cancelled during it.
    auto shared = std::make_shared<Receiver>(std::move(receiver));
    // Held across registration and the first report, so a concurrent send cannot reach this
    // receiver with a newer path before the current one.
    std::lock_guard delivery(state_->delivery);
    std::uint64_t id = 0;
    std::optional<NWPath> current;
    {
        std::lock_guard lock(state_->mutex);
        id = state_->nextId++;
        state_->receivers.emplace(id, shared);
        current = state_->current;
    }
    if (current) (*shared)(*current);
    // Weak, so a handle cancelled or dropped after the source is gone does nothing.
    std::weak_ptr<State> weak = state_;
    return combine::AnyCancellable([weak, id] {
        if (auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            state->receivers.erase(id);
        }
    });
}

void ScriptedPathSource::send(const NWPath& path) {
    std::lock_guard delivery(state_->delivery);
    std::map<std::uint64_t, std::shared_ptr<Receiver>> receivers;
    {
        std::lock_guard lock(state_->mutex);
        state_->current = path;
        // Copied so that receivers run outside the mutex and may observe, cancel or send from
        // within their call.
        receivers = state_->receivers;
    }
    for (const auto& [id, receiver] : receivers) {
        // Cancelled during this delivery: not called any more.
        bool active = false;
        {
            std::lock_guard lock(state_->mutex);
            active = state_->receivers.contains(id);
        }
        if (active) (*receiver)(path);
    }
}

std::optional<NWPath> ScriptedPathSource::currentPath() const {
    std::lock_guard lock(state_->mutex);
    return state_->current;
}

std::size_t ScriptedPathSource::observerCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->receivers.size();
}

}  // namespace network
