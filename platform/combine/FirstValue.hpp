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

}  // namespace combine
