#pragma once

#include <utility>

#include "platform/combine/AnyCancellable.hpp"
#include "platform/concurrency/CriticalSection.hpp"

namespace tvm {

/// Keeps `next` as a listener's subscription; the one it replaces is cancelled outside the lock, since
/// cancelling may wait for a delivery in progress.
inline void replaceSubscription(concurrency::CriticalSection<combine::AnyCancellable>& slot,
                                combine::AnyCancellable next) {
    auto previous = slot.withLock(
        [&next](combine::AnyCancellable& current) { return std::exchange(current, std::move(next)); });
    previous.cancel();
}

}  // namespace tvm
