/*
 * Stores one host closure behind a mutex; when called, it takes the closure out and posts it to
 * the main queue. Setting, checking and calling can therefore come from any thread.
 */
#include "PrivateSide/Legacy/Services/ClientCallbackUtils.hpp"

#include <utility>

#include <boost/asio/post.hpp>

#include "platform/concurrency/MainLoop.hpp"
#include "platform/concurrency/TaskContext.hpp"

namespace tvm {

ClientCallbackUtils::ClientCallbackUtils(std::optional<concurrency::Executor> mainQueue)
    : mainQueue_(mainQueue ? std::move(*mainQueue) : concurrency::MainLoop::shared().executor()) {}

std::shared_ptr<ClientCallbackUtils> ClientCallbackUtils::shared() {
    // A function-local static is initialized once, thread-safely, on the first call; it is never
    // deleted, so no exit-time destructor runs for it.
    static const auto* instance =
        new std::shared_ptr<ClientCallbackUtils>(std::make_shared<ClientCallbackUtils>());
    return *instance;
}

void ClientCallbackUtils::setEmbeddedFeedbackDialogCloseListener(Listener listener) {
    std::lock_guard lock(mutex_);
    embeddedFeedbackDialogCloseListener_ = std::move(listener);
}

void ClientCallbackUtils::callEmbeddedFeedbackDialogCloseListener() {
    Listener listener;
    {
        std::lock_guard lock(mutex_);
        // exchange empties the slot before the listener runs, so a second call made before it runs
        // posts nothing.
        listener = std::exchange(embeddedFeedbackDialogCloseListener_, nullptr);
    }
    if (!listener) return;
    // Posting happens after the lock is released; the lambda owns the only remaining copy of the
    // listener.
    boost::asio::post(mainQueue_, [listener = std::move(listener)] {
        try {
            listener();
        } catch (...) {
            // The host's closure must not unwind into the main loop.
            concurrency::reportFault("the dialog close listener raised an exception");
        }
    });
}

bool ClientCallbackUtils::hasEmbeddedFeedbackDialogCloseListener() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(embeddedFeedbackDialogCloseListener_);
}

}  // namespace tvm
