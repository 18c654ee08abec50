#include "PrivateSide/Legacy/Services/ClientCallbackUtils.hpp"

#include <utility>

#include <boost/asio/post.hpp>

#include "platform/concurrency/TaskContext.hpp"

namespace tvm {

ClientCallbackUtils::ClientCallbackUtils(concurrency::Executor mainQueue)
    : mainQueue_(std::move(mainQueue)) {}

void ClientCallbackUtils::setEmbeddedFeedbackDialogCloseListener(Listener listener) {
    std::lock_guard lock(mutex_);
    embeddedFeedbackDialogCloseListener_ = std::move(listener);
}

void ClientCallbackUtils::callEmbeddedFeedbackDialogCloseListener() {
    Listener listener;
    {
        std::lock_guard lock(mutex_);
        listener = std::exchange(embeddedFeedbackDialogCloseListener_, nullptr);
    }
    if (!listener) return;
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
