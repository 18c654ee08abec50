#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/uikit/UIScene.hpp"

namespace uikit {

enum class UIApplicationState { active, inactive, background };

/// The running application: its connected scenes and its lifecycle. One per process, shared by the host
/// and the framework. The host (or a test) connects scenes and drives the lifecycle; the lifecycle
/// notifications go to the default notification centre, with the application as their object, on the
/// thread that drives the change (the main thread).
class UIApplication {
public:
    static constexpr const char* willEnterForegroundNotification =
        "UIApplicationWillEnterForegroundNotification";
    static constexpr const char* didEnterBackgroundNotification =
        "UIApplicationDidEnterBackgroundNotification";

    /// The process-wide application, created on first use and never destroyed.
    static UIApplication& shared();

    UIApplication(const UIApplication&) = delete;
    UIApplication& operator=(const UIApplication&) = delete;

    /// The connected scenes, in the order they were connected.
    std::vector<std::shared_ptr<UIScene>> connectedScenes() const;
    /// Inactive until launching has finished.
    UIApplicationState applicationState() const;

    // Host and test drivers.

    /// Connects `scene`, giving it the activation state that matches the application's state.
    void connectScene(std::shared_ptr<UIScene> scene);
    /// Disconnects `scene`, which becomes unattached.
    void disconnectScene(const std::shared_ptr<UIScene>& scene);

    /// The end of the application's start: runs the object runtime's load hooks (each one once per
    /// process, however often this is called) and makes an inactive application active.
    void finishLaunching();

    /// Moves the application to the background and posts `didEnterBackgroundNotification`. Does nothing
    /// when it is already there.
    void enterBackground();
    /// Brings a backgrounded application back: posts `willEnterForegroundNotification`, then makes it
    /// active. Does nothing when the application is not in the background.
    void enterForeground();

private:
    UIApplication() = default;

    /// Changes the state and the connected scenes' activation states to match.
    void transition(UIApplicationState state);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<UIScene>> scenes_;
    UIApplicationState state_ = UIApplicationState::inactive;
};

}  // namespace uikit
