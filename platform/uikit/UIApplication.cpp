/*
 * Implements the process-wide application object: its runtime class with the default
 * action-sending method, the scene list and lifecycle state held behind one mutex, and the record
 * of opened URLs. Lifecycle drivers read or change the state under the mutex, then, after
 * releasing it, give each connected scene its matching activation state and post notifications.
 * `sendAction` goes through the runtime's method table instead of calling the registered lambda
 * directly, so whichever implementation is installed for the selector answers. `open` always
 * answers its completion on a later turn of the main loop.
 */
#include "platform/uikit/UIApplication.hpp"

#include <algorithm>
#include <utility>

#include <boost/asio/post.hpp>

#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/uikit/MainThreadChecker.hpp"
#include "platform/uikit/UIResponder.hpp"

namespace uikit {

namespace {

// Maps the application state to the activation state each connected scene is given, for example
// inactive to foregroundInactive.
UIScene::ActivationState sceneState(UIApplicationState state) {
    switch (state) {
        case UIApplicationState::active:
            return UIScene::ActivationState::foregroundActive;
        case UIApplicationState::inactive:
            return UIScene::ActivationState::foregroundInactive;
        case UIApplicationState::background:
            return UIScene::ActivationState::background;
    }
    // Reached only for a value outside the three enumerators; such a value reads as foreground
    // inactive.
    return UIScene::ActivationState::foregroundInactive;
}

}  // namespace

const objc::Class& UIApplication::classObject() {
    // Registered once, on first use, as a subclass of UIResponder's class; every later call
    // answers the same class object.
    static const objc::Class& cls = []() -> const objc::Class& {
        objc::Class& created = objc::classNamed("UIApplication", UIResponder::classObject());
        created.addInstanceMethod(
            sendActionSelector, [](objc::Object&, const objc::Arguments& arguments) -> std::any {
                // Fewer than four arguments, or an action or target of the wrong type, answers
                // false instead of throwing.
                if (arguments.size() < 4) return false;
                const auto* action = std::any_cast<std::string>(&arguments[0]);
                const auto* target = std::any_cast<std::shared_ptr<objc::Object>>(&arguments[1]);
                if (action == nullptr || target == nullptr) return false;
                std::shared_ptr<objc::Object> receiver = *target;
                if (!receiver) {
                    // No target: the responder chain from the first responder picks the receiver.
                    auto responder = UIResponder::currentFirstResponder();
                    // Walks `next()` until some responder implements the selector; with no first
                    // responder, or none in the chain that does, the receiver stays null.
                    while (responder && !responder->respondsToSelector(*action))
                        responder = responder->next();
                    receiver = responder;
                }
                if (!receiver || !receiver->respondsToSelector(*action)) return false;
                // Only the sender and the event are forwarded; the answer is true whenever the
                // message was delivered, whatever the action itself returned.
                const auto sent = objc::send(*receiver, *action, {arguments[2], arguments[3]});
                return sent.has_value();
            });
        return created;
    }();
    return cls;
}

UIApplication& UIApplication::shared() {
    static auto* instance = new UIApplication();  // never destroyed
    return *instance;
}

UIApplication::UIApplication() : objc::Object(classObject()) {}

bool UIApplication::sendAction(const std::string& action, const std::shared_ptr<objc::Object>& target,
                               const std::shared_ptr<objc::Object>& sender,
                               const std::shared_ptr<UIEvent>& event) {
    checkMainThread("-[UIApplication sendAction:to:from:forEvent:]");
    // A replaced implementation must answer a `bool`; any other answer, or none, counts as not
    // performed.
    const auto answered = objc::send(*this, sendActionSelector, {action, target, sender, event});
    if (!answered) return false;
    const auto* performed = std::any_cast<bool>(&*answered);
    return performed != nullptr && *performed;
}

void UIApplication::open(std::string url, std::map<std::string, std::string> /*options*/,
                         std::function<void(bool)> completion) {
    checkMainThread("-[UIApplication openURL:options:completionHandler:]");
    bool opens = false;
    {
        std::lock_guard lock(mutex_);
        openedURLs_.push_back(std::move(url));
        // Read under the lock at call time, so a later `setOpenAnswers` leaves this call's
        // completion unchanged.
        opens = opensURLs_;
    }
    if (!completion) return;
    // Posted even when called on the main loop, so the caller never sees its completion run inside `open`.
    boost::asio::post(concurrency::MainLoop::shared().executor(),
                      [completion = std::move(completion), opens] { completion(opens); });
}

std::vector<std::string> UIApplication::openedURLs() const {
    std::lock_guard lock(mutex_);
    return openedURLs_;
}

void UIApplication::clearOpenedURLs() {
    std::lock_guard lock(mutex_);
    openedURLs_.clear();
}

void UIApplication::setOpenAnswers(bool opens) {
    std::lock_guard lock(mutex_);
    opensURLs_ = opens;
}

std::vector<std::shared_ptr<UIScene>> UIApplication::connectedScenes() const {
    checkMainThread("-[UIApplication connectedScenes]");
    std::lock_guard lock(mutex_);
    return scenes_;
}

UIApplicationState UIApplication::applicationState() const {
    checkMainThread("-[UIApplication applicationState]");
    std::lock_guard lock(mutex_);
    return state_;
}

void UIApplication::connectScene(std::shared_ptr<UIScene> scene) {
    checkMainThread("-[UIApplication connectScene:]");
    if (!scene) return;
    UIApplicationState state;
    {
        std::lock_guard lock(mutex_);
        // Connecting a scene a second time is ignored and does not reset its activation state.
        if (std::ranges::find(scenes_, scene) != scenes_.end()) return;
        scenes_.push_back(scene);
        state = state_;
    }
    // Set after the lock is released, so a scene reacting to the change can call back into the
    // application without blocking on the non-recursive mutex.
    scene->setActivationState(sceneState(state));
}

void UIApplication::disconnectScene(const std::shared_ptr<UIScene>& scene) {
    checkMainThread("-[UIApplication disconnectScene:]");
    {
        std::lock_guard lock(mutex_);
        const auto found = std::ranges::find(scenes_, scene);
        // A scene that is not connected keeps its activation state.
        if (found == scenes_.end()) return;
        scenes_.erase(found);
    }
    scene->setActivationState(UIScene::ActivationState::unattached);
}

void UIApplication::transition(UIApplicationState state) {
    std::vector<std::shared_ptr<UIScene>> scenes;
    {
        std::lock_guard lock(mutex_);
        state_ = state;
        // The list is copied so each scene is updated outside the lock, and a scene connecting or
        // disconnecting in reaction cannot disturb the loop.
        scenes = scenes_;
    }
    for (const auto& scene : scenes) scene->setActivationState(sceneState(state));
}

void UIApplication::finishLaunching() {
    checkMainThread("-[UIApplication finishLaunching]");
    // Runs before the state changes, so the hooks still see an inactive application.
    objc::Runtime::shared().runLoadHooks();
    bool launching = false;
    {
        std::lock_guard lock(mutex_);
        // Only an inactive application becomes active; calling this while active or in the
        // background changes no state.
        launching = state_ == UIApplicationState::inactive;
    }
    if (launching) transition(UIApplicationState::active);
}

void UIApplication::enterBackground() {
    checkMainThread("-[UIApplication enterBackground]");
    {
        std::lock_guard lock(mutex_);
        if (state_ == UIApplicationState::background) return;
    }
    // The state changes before the notification is posted, so observers already read background.
    transition(UIApplicationState::background);
    foundation::NotificationCenter::defaultCenter()->post(didEnterBackgroundNotification, this);
}

void UIApplication::enterForeground() {
    checkMainThread("-[UIApplication enterForeground]");
    {
        std::lock_guard lock(mutex_);
        if (state_ != UIApplicationState::background) return;
    }
    // Observers see the application still on its way out of the background, as on the platform.
    foundation::NotificationCenter::defaultCenter()->post(willEnterForegroundNotification, this);
    transition(UIApplicationState::active);
}

}  // namespace uikit
