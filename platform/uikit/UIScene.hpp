#pragma once

#include <memory>
#include <mutex>

namespace uikit {

/// One instance of the application's user interface, connected to the application by the host.
/// UIKit objects belong to the main thread; their state still sits behind a lock, so a call from a
/// wrong thread is reported (debug builds) without corrupting anything.
class UIScene {
public:
    enum class ActivationState { unattached, foregroundActive, foregroundInactive, background };

    UIScene() = default;
    virtual ~UIScene() = default;
    UIScene(const UIScene&) = delete;
    UIScene& operator=(const UIScene&) = delete;

    ActivationState activationState() const;
    /// Set by the application as it connects the scene and changes state; tests may set it directly.
    void setActivationState(ActivationState state);

private:
    mutable std::mutex mutex_;
    ActivationState activationState_ = ActivationState::unattached;
};

}  // namespace uikit
