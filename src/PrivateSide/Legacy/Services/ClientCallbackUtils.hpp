#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/concurrency/Executor.hpp"

namespace tvm {

/// Holds the host's listener for the end of the embedded feedback dialog.
class ClientCallbackUtilsProtocol {
public:
    using Listener = std::function<void()>;

    virtual ~ClientCallbackUtilsProtocol() = default;
    /// Replaces the stored listener; an empty one clears it.
    virtual void setEmbeddedFeedbackDialogCloseListener(Listener listener) = 0;
    /// Schedules the stored listener, if any, and forgets it.
    virtual void callEmbeddedFeedbackDialogCloseListener() = 0;
};

/// The listener is taken and cleared under a lock, then run once on the main queue, so each setting is
/// called at most once, a listener set from another thread is never read half-written, and a listener
/// that registers the next one while it runs keeps that next one.
class ClientCallbackUtils final : public ClientCallbackUtilsProtocol {
public:
    /// Runs listeners on `mainQueue` (the main loop unless given).
    explicit ClientCallbackUtils(std::optional<concurrency::Executor> mainQueue = std::nullopt);

    /// The process's instance, holding no listener at first; never destroyed.
    static std::shared_ptr<ClientCallbackUtils> shared();

    void setEmbeddedFeedbackDialogCloseListener(Listener listener) override;
    void callEmbeddedFeedbackDialogCloseListener() override;

    /// Whether a listener is stored now.
    bool hasEmbeddedFeedbackDialogCloseListener() const;

private:
    concurrency::Executor mainQueue_;
    mutable std::mutex mutex_;
    Listener embeddedFeedbackDialogCloseListener_;
};

}  // namespace tvm
