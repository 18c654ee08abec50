#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/objc/Object.hpp"
#include "platform/uikit/UIScene.hpp"

namespace uikit {

class UIEvent;

enum class UIApplicationState { active, inactive, background };

/// The running application: its connected scenes and its lifecycle. One per process, shared by the host
/// and the framework. The host (or a test) connects scenes and drives the lifecycle; the lifecycle
/// notifications go to the default notification centre, with the application as their object, on the
/// thread that drives the change (the main thread).
class UIApplication : public objc::Object {
public:
    /// The message every control action passes through. Its arguments, in order: the action selector
    /// (`std::string`), the target and the sender (`std::shared_ptr<objc::Object>`, either may be
    /// null) and the event (`std::shared_ptr<UIEvent>`, null for a programmatic send); it answers a
    /// `bool`, whether the action reached a target.
    static constexpr const char* sendActionSelector = "sendAction:to:from:forEvent:";

    static const objc::Class& classObject();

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

    /// Sends `action` to `target` on behalf of `sender`, through the method table (so an exchanged
    /// implementation sees every control action). The platform's own implementation sends the action
    /// message to the target with the sender and the event as arguments; a target that does not respond
    /// to the action answers false. With no target, the action goes to the first responder, else to the
    /// first of its next responders that responds to it; with none that does (or no first responder),
    /// it answers false. Main thread.
    bool sendAction(const std::string& action, const std::shared_ptr<objc::Object>& target,
                    const std::shared_ptr<objc::Object>& sender, const std::shared_ptr<UIEvent>& event);

    /// Asks the system to open `url` (a web page, a store page, another app). Nothing leaves the
    /// process: the address is recorded and `completion`, when given, is called with whether it opened
    /// (true unless a test said otherwise) on a later turn of the main loop, never before `open` returns,
    /// as the platform answers asynchronously. `options` are accepted and not interpreted. Main thread.
    void open(std::string url, std::map<std::string, std::string> options,
              std::function<void(bool)> completion);

    // Host and test drivers.

    /// Every address passed to `open`, in order.
    std::vector<std::string> openedURLs() const;
    /// Forgets the addresses recorded so far.
    void clearOpenedURLs();
    /// What later `open` calls answer their completions (true until set); a call already made keeps the
    /// answer in force when it was made.
    void setOpenAnswers(bool opens);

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
    UIApplication();

    /// Changes the state and the connected scenes' activation states to match.
    void transition(UIApplicationState state);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<UIScene>> scenes_;
    UIApplicationState state_ = UIApplicationState::inactive;
    std::vector<std::string> openedURLs_;
    bool opensURLs_ = true;
};

}  // namespace uikit
