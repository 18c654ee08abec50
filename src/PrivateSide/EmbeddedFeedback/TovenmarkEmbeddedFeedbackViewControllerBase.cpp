/*
 * Base for the embedded-feedback screens, and free helpers they share. The base holds a weak link
 * to the presenting root controller and the host's parts, and checks them when constructed. On
 * destruction it removes the notification observer. It defers a dismissal until its own
 * presentation has finished, strips dialog subviews before a rebuild, and calls `redraw` during
 * size transitions. The helpers add and remove the tagged dimming overlay and set the device
 * orientation with animations off.
 */
#include "PrivateSide/EmbeddedFeedback/TovenmarkEmbeddedFeedbackViewControllerBase.hpp"

#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/EmbeddedFeedback/DialogDrawingHelpers.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIScreen.hpp"
#include "platform/uikit/UITextViews.hpp"
#include "platform/uikit/UIView.hpp"
#include "platform/uikit/UIViewControllerTransitionCoordinator.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/UIWindowScene.hpp"

namespace tvm {

namespace {

// Any missing window, scene or screen yields nullopt, so the caller falls through to its next
// source of bounds.
std::optional<uikit::CGRect> screenBounds(const std::shared_ptr<uikit::UIWindow>& window) {
    if (!window) return std::nullopt;
    const auto scene = window->windowScene();
    if (!scene || !scene->screen()) return std::nullopt;
    return scene->screen()->bounds();
}

}  // namespace

TovenmarkEmbeddedFeedbackViewControllerBase::TovenmarkEmbeddedFeedbackViewControllerBase(
    const objc::Class& objcClass, std::weak_ptr<uikit::UIViewController> rootViewController, DialogHost host)
    : uikit::UIViewController(objcClass),
      rootViewController_(std::move(rootViewController)),
      host_(std::move(host)) {
    if (!host_.device || !host_.notificationCenter || !host_.mainBundle || !host_.application)
        missingCollaborator(
            "the embedded dialog needs the device, notification centre, main bundle and application");
}

TovenmarkEmbeddedFeedbackViewControllerBase::~TovenmarkEmbeddedFeedbackViewControllerBase() {
    host_.notificationCenter->removeObserver(observerTag());
}

// Once the root controller is gone, this returns null; the overlay helpers then do nothing.
std::shared_ptr<uikit::UIView> TovenmarkEmbeddedFeedbackViewControllerBase::rootView() const {
    const auto root = rootViewController_.lock();
    return root ? root->view() : nullptr;
}

const objc::Class& TovenmarkEmbeddedFeedbackViewControllerBase::classObject() {
    static const objc::Class& cls = objc::classNamed("TovenmarkEmbeddedFeedbackViewControllerBase",
                                                     uikit::UIViewController::classObject());
    return cls;
}

// While this screen is still being presented, the dismissal waits until the presentation has
// finished. It is then skipped if a dismissal has started in the meantime, and the completion is
// dropped with it.
void TovenmarkEmbeddedFeedbackViewControllerBase::dismissWhenPresented(bool animated,
                                                                       std::function<void()> completion) {
    if (!isBeingPresented()) {
        dismiss(animated, std::move(completion));
        return;
    }
    // The action runs from this screen's own presentation completion, while its presenter holds it.
    transition_.afterPresentation([this, animated, completion = std::move(completion)]() mutable {
        if (!isBeingDismissed()) dismiss(animated, std::move(completion));
    });
}

// Subviews are copied before any are removed. Views identified as "dialogCloseButton" or
// "SubmitButton", and text views, are detached whole with their own subviews kept; every other
// view is emptied recursively first.
void TovenmarkEmbeddedFeedbackViewControllerBase::removeSubviews(const std::shared_ptr<uikit::UIView>& view) {
    if (!view) return;
    const auto subviews = view->subviews();
    for (const auto& subview : subviews) {
        const auto& identifier = subview->accessibilityIdentifier();
        const bool keepsInsides = identifier == "dialogCloseButton" || identifier == "SubmitButton" ||
                                  std::dynamic_pointer_cast<uikit::UITextView>(subview) != nullptr;
        if (!keepsInsides) removeSubviews(subview);
        subview->removeFromSuperview();
    }
}

void TovenmarkEmbeddedFeedbackViewControllerBase::viewWillTransition(
    uikit::CGSize size, const std::shared_ptr<uikit::UIViewControllerTransitionCoordinator>& coordinator) {
    uikit::UIViewController::viewWillTransition(size, coordinator);
    if (!coordinator) return;
    std::weak_ptr<TovenmarkEmbeddedFeedbackViewControllerBase> weakSelf =
        std::static_pointer_cast<TovenmarkEmbeddedFeedbackViewControllerBase>(shared_from_this());
    // Redrawing runs alongside the transition animation. The weak capture makes it skip a screen
    // already released.
    coordinator->animateAlongsideTransition(
        {}, [weakSelf](const uikit::UIViewControllerTransitionCoordinatorContext&) {
            if (const auto self = weakSelf.lock()) self->redraw();
        });
}

void addDimmingOverlay(const std::shared_ptr<uikit::UIView>& view, const uikit::UIApplication& application) {
    if (!view) return;
    // Bounds come from the view's window's screen, else the key window's screen, else a fixed 440
    // x 956 rectangle.
    auto frame = screenBounds(view->window());
    if (!frame) frame = screenBounds(currentKeyWindow(application));
    if (!frame) frame = uikit::CGRect::make(0, 0, 440, 956);
    auto overlay = std::make_shared<uikit::UIView>(*frame);
    // The tag lets `removeDimmingOverlay` find the overlay, but `viewWithTag` returns only one
    // match, so each add needs its own remove.
    overlay->setTag(kDimmingOverlayTag);
    overlay->setBackgroundColor(uikit::UIColor::rgba(0, 0, 0, 0.7)->cgColor());
    view->addSubview(overlay);
}

void removeDimmingOverlay(const std::shared_ptr<uikit::UIView>& view) {
    if (!view) return;
    if (const auto overlay = view->viewWithTag(kDimmingOverlayTag)) overlay->removeFromSuperview();
}

void setDeviceOrientationWithoutAnimation(uikit::UIDevice& device, int rawOrientation) {
    // Animations are turned off around the change and on again afterwards, so the turn happens
    // without animation.
    uikit::UIView::setAnimationsEnabled(false);
    device.setOrientationValue(rawOrientation);
    uikit::UIView::setAnimationsEnabled(true);
}

}  // namespace tvm
