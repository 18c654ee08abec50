#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "platform/combine/Publisher.hpp"
#include "platform/concurrency/Continuation.hpp"

namespace combine {

/// Waits for the first value of `publisher` for which `predicate` holds. Subscribes, resumes on the
/// first match (later matches are ignored) and unsubscribes on a match or on cancellation of the
/// waiting task, which then answers no value. The subscriber runs on the sender's thread, possibly
/// under the sender's lock: it only resumes the continuation, which posts the waiter's resumption.
template <typename T, typename Predicate>
concurrency::Task<std::optional<T>> firstValue(AnyPublisher<T> publisher, Predicate predicate) {
    auto subscription = std::make_shared<AnyCancellable>();
    auto subscribe = [publisher, predicate, subscription](concurrency::Continuation<T> continuation) {
        auto matched = std::make_shared<std::atomic<bool>>(false);
        auto receive = [predicate, matched, continuation](const T& value) {
            if (!predicate(value)) return;
            if (matched->exchange(true)) return;
            continuation.tryResume(value);
        };
        *subscription = publisher.sink(std::move(receive));
    };
    auto value = co_await concurrency::withContinuation<T>(std::move(subscribe));
    subscription->cancel();
    co_return value;
}

/// Waits, as `firstValue` does, for the first value of `publisher` for which `predicate` holds, and
/// answers only whether one came (false: the waiting task was cancelled). Nothing of the value is kept,
/// so a long wait holds less.
template <typename T, typename Predicate>
concurrency::Task<bool> firstMatch(AnyPublisher<T> publisher, Predicate predicate) {
    auto subscription = std::make_shared<AnyCancellable>();
    // Runs once, within the wait below and before this frame can end: it may refer to the frame.
    auto subscribe = [&publisher, &predicate, &subscription](concurrency::Continuation<bool> continuation) {
        auto matched = std::make_shared<std::atomic<bool>>(false);
        auto receive = [predicate, matched, continuation](const T& value) {
            if (!predicate(value)) return;
            if (matched->exchange(true)) return;
            continuation.tryResume(true);
        };
        *subscription = publisher.sink(std::move(receive));
    };
    const auto matched = co_await concurrency::withContinuation<bool>(std::move(subscribe));
    subscription->cancel();
    co_return matched.has_value();
}

}  // namespace combine
