#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <utility>

#include "platform/concurrency/CriticalSection.hpp"

namespace tvm {

/// Work waiting for a few workers, bounded by count and by bytes: past either bound the oldest items
/// make way. A push says when a worker must be started; each worker takes the oldest item until none is
/// left, so there are never more workers than the limit and items start in the order they came.
/// Thread-safe; shared with the workers, which may outlive its owner.
template <typename Item>
class DropOldestQueue {
public:
    struct Limits {
        std::size_t items;
        std::size_t bytes;
        std::size_t workers;
    };
    struct Pushed {
        std::deque<Item> dropped;  // the caller destroys them, outside the lock
        bool startsWorker = false;
    };

    explicit DropOldestQueue(Limits limits) : limits_(limits) {
        if (limits_.workers == 0) limits_.workers = 1;
    }

    Pushed push(Item item, std::size_t bytes) {
        Pushed pushed;
        state_.withLock([&](State& state) {
            state.bytes += bytes;
            state.waiting.push_back({std::move(item), bytes});
            while (!state.waiting.empty() &&
                   (state.waiting.size() > limits_.items || state.bytes > limits_.bytes)) {
                state.bytes -= state.waiting.front().bytes;
                pushed.dropped.push_back(std::move(state.waiting.front().item));
                state.waiting.pop_front();
            }
            if (!state.waiting.empty() && state.workers < limits_.workers) {
                ++state.workers;
                pushed.startsWorker = true;
            }
        });
        return pushed;
    }

    /// For a worker: the oldest waiting item, or none, and then the worker is done.
    std::optional<Item> take() {
        return state_.withLock([](State& state) -> std::optional<Item> {
            if (state.waiting.empty()) {
                --state.workers;
                return std::nullopt;
            }
            std::optional<Item> item(std::move(state.waiting.front().item));
            state.bytes -= state.waiting.front().bytes;
            state.waiting.pop_front();
            return item;
        });
    }

    /// A worker that `push` asked for could not be started.
    void workerNotStarted() {
        state_.withLock([](State& state) { --state.workers; });
    }

    std::size_t workers() const {
        return state_.withLock([](const State& state) { return state.workers; });
    }
    std::size_t waiting() const {
        return state_.withLock([](const State& state) { return state.waiting.size(); });
    }

private:
    struct Entry {
        Item item;
        std::size_t bytes;
    };
    struct State {
        std::deque<Entry> waiting;
        std::size_t bytes = 0;
        std::size_t workers = 0;
    };

    Limits limits_;
    concurrency::CriticalSection<State> state_;
};

}  // namespace tvm
