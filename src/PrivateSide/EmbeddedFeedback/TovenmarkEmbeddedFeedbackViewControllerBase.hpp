#pragma once

#include <any>
#include <functional>
#include <memory>

#include "PrivateSide/Actions/PromptTransition.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/objc/Class.hpp"
#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/UIViewController.hpp"

namespace uikit {
class UIApplication;
class UIDevice;
class UIView;
class UIViewControllerTransitionCoordinator;
}  // namespace uikit

namespace tvm {

/// The tag of the dimming overlay that the dialog's screens put on the host's root view.
inline constexpr std::int64_t kDimmingOverlayTag = -1;

/// The host's parts that the dialog's screens use, handed in by whoever builds the dialog; every member
/// is required.
struct DialogHost {
    /// The device, which the dialog holds in portrait and gives its orientation back.
    std::function<uikit::UIDevice&()> device;
    /// Where the orientation and keyboard notifications are observed.
    std::shared_ptr<foundation::NotificationCenter> notificationCenter;
    /// The host's main bundle, whose strings label the dialog's fixed controls; asked at each use.
    std::function<std::shared_ptr<const foundation::Bundle>()> mainBundle;
    /// The host's application, whose key window sizes the dialog when the host's has no screen.
    uikit::UIApplication* application = nullptr;
};

/// The base of the embedded feedback dialog's two screens: it rebuilds a screen once a size transition
/// has completed and removes a dialog's views. Main thread only.
class TovenmarkEmbeddedFeedbackViewControllerBase : public uikit::UIViewController {
public:
    static const objc::Class& classObject();

    /// Rebuilds the screen; nothing in the base.
    virtual void redraw() {}
    /// Takes the dialog off the screen; nothing in the base.
    virtual void removeDialog() {}
    /// Removes every subview of `view`, and first their own subviews, except inside the close button,
    /// the submit button and text views, which keep their insides so that a rebuild can add them again.
    void removeSubviews(const std::shared_ptr<uikit::UIView>& view);

    /// Its presenter calls this from the presentation's completion: a dismissal asked for while the
    /// screen came in takes effect now.
    void presentationDidComplete() { transition_.complete(); }

    /// Redraws once the transition has completed.
    void viewWillTransition(
        uikit::CGSize size,
        const std::shared_ptr<uikit::UIViewControllerTransitionCoordinator>& coordinator) override;

protected:
    /// A screen shown over `rootViewController`, the host's root controller, held weakly.
    TovenmarkEmbeddedFeedbackViewControllerBase(const objc::Class& objcClass,
                                                std::weak_ptr<uikit::UIViewController> rootViewController,
                                                DialogHost host);
    /// Removes the notification observers registered with `observerTag()`.
    ~TovenmarkEmbeddedFeedbackViewControllerBase() override;

    /// Dismisses this screen; while it is still being presented, once its presentation completes (the
    /// platform refuses a dismissal during the transition).
    void dismissWhenPresented(bool animated, std::function<void()> completion = {});

    /// What the screen registers its notification observers with.
    const void* observerTag() const { return this; }
    /// The host's root view, where the dimming overlay goes; null once the host controller is gone.
    std::shared_ptr<uikit::UIView> rootView() const;

    std::weak_ptr<uikit::UIViewController> rootViewController_;
    const DialogHost host_;

private:
    PromptTransition transition_;
};

/// A selector of a dialog screen: calls `method` when the receiver is a `Controller`, else nothing.
template <typename Controller>
objc::Implementation screenMethod(void (Controller::*method)()) {
    return [method](objc::Object& self, const objc::Arguments&) -> std::any {
        if (auto* controller = dynamic_cast<Controller*>(&self)) (controller->*method)();
        return {};
    };
}

/// A target-action selector of a dialog screen: calls `method` with the sending control when the
/// receiver is a `Controller` and the sender a `Sender`, else nothing.
template <typename Controller, typename Sender>
objc::Implementation screenMethod(void (Controller::*method)(Sender&)) {
    return [method](objc::Object& self, const objc::Arguments& arguments) -> std::any {
        auto* controller = dynamic_cast<Controller*>(&self);
        if (controller == nullptr || arguments.empty()) return {};
        const auto* sender = std::any_cast<std::shared_ptr<objc::Object>>(&arguments.front());
        const auto control = sender ? std::dynamic_pointer_cast<Sender>(*sender) : nullptr;
        if (control) (controller->*method)(*control);
        return {};
    };
}

/// Dims the screen: a black view at alpha 0.7 over `view`'s whole screen (`application`'s key window's
/// when `view` is in none; 440 x 956 points when there is no screen at all), tagged `kDimmingOverlayTag`,
/// added as `view`'s front-most subview.
void addDimmingOverlay(const std::shared_ptr<uikit::UIView>& view, const uikit::UIApplication& application);

/// Removes the overlay that `addDimmingOverlay` put on `view`, if it is there.
void removeDimmingOverlay(const std::shared_ptr<uikit::UIView>& view);

/// Sets the device's orientation with view animations off, as the dialog does to hold it in portrait
/// and to give the orientation back.
void setDeviceOrientationWithoutAnimation(uikit::UIDevice& device, int rawOrientation);

}  // namespace tvm
