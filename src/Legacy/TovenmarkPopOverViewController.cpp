/*
 * Runs the pop-over survey screen of the legacy interface. It checks its collaborators on
 * construction, registers three button selectors that forward to member functions, dims its
 * background, and keeps its dialog laid out across rotations. Each button dismisses the screen,
 * then posts a notification or starts an app review request once dismissal completes, and stamps
 * the button's time in the properties store. The review path counts requests in user defaults,
 * using the system prompt until maximumInAppReviewRequests is reached and the store's review page
 * after that, and it records a click metric.
 */
#include "Legacy/TovenmarkPopOverViewController.hpp"

#include <any>
#include <utility>

#include <boost/asio/post.hpp>

#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/EmbeddedFeedback/DialogDrawingHelpers.hpp"
#include "PrivateSide/Legacy/Services/TovenmarkProperties.hpp"
#include "PrivateSide/Legacy/Services/VistrelService.hpp"
#include "platform/concurrency/TaskContext.hpp"
#include "platform/foundation/LocalizedString.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/storekit/SKStoreReviewController.hpp"
#include "platform/uikit/UIAccessibility.hpp"
#include "platform/uikit/UIAccessibilityNotifications.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIApplicationURLOpening.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIStatusBarManager.hpp"
#include "platform/uikit/UIViewControllerTransitionCoordinator.hpp"

namespace tvm {
namespace {

// Every collaborator must be non-null; a null one is reported through missingCollaborator with a
// single message covering the whole set.
TovenmarkPopOverViewController::Services checked(TovenmarkPopOverViewController::Services services) {
    if (!services.properties || !services.clickMetricService || !services.userDefaults ||
        !services.mainBundle || !services.logger || !services.notificationCenter || !services.application ||
        !services.device || !services.mainExecutor)
        missingCollaborator(
            "a pop-over needs its properties, metrics, defaults, bundle, logger, centre, application, device "
            "and main actor");
    return services;
}

bool isPortrait(uikit::UIDeviceOrientation orientation) {
    return orientation == uikit::UIDeviceOrientation::portrait ||
           orientation == uikit::UIDeviceOrientation::portraitUpsideDown;
}

// Sends a button action from the object runtime; nothing may unwind into the platform's delivery.
objc::Implementation buttonAction(void (TovenmarkPopOverViewController::*action)()) {
    // A receiver of another class is ignored, and any exception from the action is reported as a
    // fault and swallowed, since the runtime's delivery must not unwind.
    return [action](objc::Object& self, const objc::Arguments&) -> std::any {
        try {
            if (auto* screen = dynamic_cast<TovenmarkPopOverViewController*>(&self)) (screen->*action)();
        } catch (...) {
            concurrency::reportFault("a pop-over button action failed");
        }
        return {};
    };
}

}  // namespace

const objc::Class& TovenmarkPopOverViewController::classObject() {
    static const objc::Class& cls = []() -> const objc::Class& {
        // Subclasses the platform's view controller class, so the button selectors resolve on this
        // screen while inherited behaviour stays.
        objc::Class& created =
            objc::classNamed("TovenmarkPopOverViewController", uikit::UIViewController::classObject());
        created.addInstanceMethod(std::string(dismissPressedSelector),
                                  buttonAction(&TovenmarkPopOverViewController::dismissPressed));
        created.addInstanceMethod(std::string(openTargetPressedSelector),
                                  buttonAction(&TovenmarkPopOverViewController::openTargetPressed));
        created.addInstanceMethod(std::string(openAppReviewsPressedSelector),
                                  buttonAction(&TovenmarkPopOverViewController::openAppReviewsPressed));
        return created;
    }();
    return cls;
}

// backgroundScreen is read from the definition before the definition is moved into its member, and
// a null definition leaves it none; each use of the services passes through checked, so the bundle
// is checked before it is dereferenced for the localized strings.
TovenmarkPopOverViewController::TovenmarkPopOverViewController(
    std::shared_ptr<const PopOverCreativeDefinition> creativeDefinition,
    std::shared_ptr<VistrelServiceProtocol> vistrelService, std::optional<std::string> interceptID,
    Services services)
    : uikit::UIViewController(classObject()),
      backgroundScreen(creativeDefinition ? creativeDefinition->options.sizeAndStyle.backgroundScreen
                                          : std::nullopt),
      creativeDefinition(std::move(creativeDefinition)),
      interceptID(std::move(interceptID)),
      vistrelService(std::move(vistrelService)),
      localizedCloseString(foundation::localizedString(*checked(services).mainBundle, "Close")),
      localizedDialogString(foundation::localizedString(*checked(services).mainBundle, "Dialog")),
      services_(checked(std::move(services))) {}

std::shared_ptr<TovenmarkPopOverViewController> TovenmarkPopOverViewController::makeForTesting(
    std::shared_ptr<const PopOverCreativeDefinition> creativeDefinition,
    std::shared_ptr<VistrelServiceProtocol> vistrelService, std::optional<std::string> interceptID,
    Services services) {
    return std::make_shared<TovenmarkPopOverViewController>(std::move(creativeDefinition),
                                                            std::move(vistrelService), std::move(interceptID),
                                                            std::move(services));
}

std::shared_ptr<uikit::UIView> TovenmarkPopOverViewController::loadView() {
    auto loaded = uikit::UIViewController::loadView();
    // With VoiceOver on, remembers the element that had focus when the screen loaded, so
    // dismissPressed can send focus back to it.
    if (uikit::UIAccessibility::isVoiceOverRunning())
        popOverTriggerElement = uikit::UIAccessibilityNotifications::focusedElement();
    return loaded;
}

void TovenmarkPopOverViewController::viewDidAppear(bool animated) {
    uikit::UIViewController::viewDidAppear(animated);
    if (!backgroundScreen) return;
    uikit::UIColorRef dimming;
    // Maps the style names to black at alpha 26/255 (about 0.10), 64/255 (about 0.25) and 0.6; any
    // other name leaves dimming empty and the background untouched.
    if (*backgroundScreen == "light") {
        dimming = uikit::UIColor::black()->withAlphaComponent(26.0 / 255.0);
    } else if (*backgroundScreen == "medium") {
        dimming = uikit::UIColor::black()->withAlphaComponent(64.0 / 255.0);
    } else if (*backgroundScreen == "dark") {
        dimming = uikit::UIColor::black()->withAlphaComponent(0.6);
    }
    if (dimming) view()->setBackgroundColor(dimming->cgColor());
}

void TovenmarkPopOverViewController::viewWillTransition(
    uikit::CGSize size, const std::shared_ptr<uikit::UIViewControllerTransitionCoordinator>& coordinator) {
    uikit::UIViewController::viewWillTransition(size, coordinator);
    if (!coordinator) return;
    // A weak reference lets the rotation animation run without keeping a dismissed screen alive;
    // if the screen is gone, the layout is skipped.
    const std::weak_ptr<TovenmarkPopOverViewController> weakSelf =
        std::static_pointer_cast<TovenmarkPopOverViewController>(shared_from_this());
    coordinator->animateAlongsideTransition({}, [weakSelf](const auto&) {
        if (auto self = weakSelf.lock()) self->layOutDialog();
    });
}

void TovenmarkPopOverViewController::layOutDialog() {
    const auto root = view();
    auto frame = root->frame();
    // Either the device or the status bar reporting portrait counts as portrait.
    const bool portrait = isPortrait(services_.device().orientation()) ||
                          uikit::isPortrait(uikit::UIStatusBarManager::statusBarOrientation());
    // When the frame's shape disagrees with that orientation, width and height are swapped: a
    // portrait reading with an 844 by 390 frame becomes 390 by 844.
    if ((!portrait && frame.size.height > frame.size.width) ||
        (portrait && frame.size.width > frame.size.height)) {
        std::swap(frame.size.width, frame.size.height);
        root->setFrame(frame);
    }

    // Labels fit the dialog width less a buffer on each side; height 0 asks sizeThatFits for the
    // height the text needs.
    const uikit::CGFloat contentWidth = static_cast<uikit::CGFloat>(dialogwidth) - 2 * dialogBuffer;
    const auto fittedHeight = [contentWidth](const uikit::UILabel& label) {
        return label.sizeThatFits({contentWidth, 0}).height;
    };
    const bool hasTitle = popOverTitle->text() && !popOverTitle->text()->empty();
    const bool hasMessage = message->text() && !message->text()->empty();
    if (hasTitle) {
        popOverTitle->setFrame(uikit::CGRect::make(dialogBuffer,
                                                   closeButtonSpacing + firstDialogElementYPosition,
                                                   contentWidth, fittedHeight(*popOverTitle)));
    }
    if (hasMessage) {
        // With a title, the message sits below it: for a 40-point title and a contentSpacing of
        // 16, the offset is 40 + 10 + 16 = 66, added to closeButtonSpacing; without a title it
        // starts at the first element position.
        const uikit::CGFloat offset =
            hasTitle ? popOverTitle->frame().size.height + 10 + contentSpacing : firstDialogElementYPosition;
        message->setFrame(uikit::CGRect::make(dialogBuffer, closeButtonSpacing + offset, contentWidth,
                                              fittedHeight(*message)));
    }
    auto stackFrame = buttonStackView->frame();
    // The button stack follows the last shown label by contentSpacing, or takes the first element
    // position when neither label has text.
    if (hasMessage) {
        stackFrame.origin.y = message->frame().origin.y + message->frame().size.height + contentSpacing;
    } else if (hasTitle) {
        stackFrame.origin.y =
            popOverTitle->frame().origin.y + popOverTitle->frame().size.height + contentSpacing;
    } else {
        stackFrame.origin.y = closeButtonSpacing + firstDialogElementYPosition;
    }
    buttonStackView->setFrame(stackFrame);

    auto dialogFrame = dialog->frame();
    // The dialog ends at the stack's bottom, plus dialogBuffer unless the buttons use the full
    // style, and is then centred in the root view's bounds.
    dialogFrame.size.height =
        stackFrame.origin.y + stackFrame.size.height + (buttonStyleIsFull ? 0 : dialogBuffer);
    dialog->setFrame(dialogFrame);
    const auto bounds = root->bounds();
    dialog->setCenter({bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2});
}

void TovenmarkPopOverViewController::dismissPressed() {
    // Clears the dimming to transparent before the animated dismissal.
    view()->setBackgroundColor(uikit::UIColor::white()->withAlphaComponent(0)->cgColor());
    const auto center = services_.notificationCenter;
    // The dismissal notification is posted only once dismissal completes; the centre is captured
    // by value, so the closure does not need the screen.
    dismiss(true, [center] { center->post(tovenmarkSurveyDismissedNotification()); });
    stampButtonAction(CreativeButtonActionKeys::dismiss);
    if (popOverTriggerElement && uikit::UIAccessibility::isVoiceOverRunning()) {
        uikit::UIAccessibilityNotifications::post(uikit::UIAccessibilityNotification::layoutChanged,
                                                  popOverTriggerElement);
    }
}

void TovenmarkPopOverViewController::openTargetPressed() {
    const auto center = services_.notificationCenter;
    // Dismisses without animation, then posts the open notification.
    dismiss(false, [center] { center->post(tovenmarkSurveyOpenNotification()); });
    stampButtonAction(CreativeButtonActionKeys::target);
}

void TovenmarkPopOverViewController::openAppReviewsPressed() {
    const std::weak_ptr<TovenmarkPopOverViewController> weakSelf =
        std::static_pointer_cast<TovenmarkPopOverViewController>(shared_from_this());
    // The review request waits for dismissal and is skipped if the screen has already been
    // released.
    dismiss(false, [weakSelf] {
        if (auto self = weakSelf.lock()) self->requestAppReview();
    });
    stampButtonAction(CreativeButtonActionKeys::appReviews);
}

void TovenmarkPopOverViewController::stampButtonAction(std::string_view action) {
    const std::optional<std::string> creativeID =
        creativeDefinition ? std::optional<std::string>(creativeDefinition->creativeID) : std::nullopt;
    // The stamp uses the intercept id and the definition's creative id, each possibly none; a
    // failed stamp is reported with its message through the metrics service when one is present.
    const auto stamped =
        services_.properties->setButtonActionTime(interceptID, creativeID, std::string(action));
    if (!stamped && vistrelService)
        vistrelService->reportError("Tovenmark: Error " + stamped.error().message, true);
}

void TovenmarkPopOverViewController::requestAppReview() {
    const auto& logger = services_.logger;
    // Without an intercept id nothing happens beyond the log: no prompt, no count and no metric.
    if (!interceptID) {
        logger->logError(LogTag::voc, "Unable to find interceptID in TovenmarkPopOverViewController", {},
                         true);
        return;
    }
    // The count is read as a real and starts at 0 when unset; below the maximum the system prompt
    // is used, otherwise the store page.
    const double count = services_.userDefaults->real(reviewCountKey).value_or(0);
    if (count < maximumInAppReviewRequests) {
        // The prompt is posted to the main executor and needs a foreground active window scene;
        // without one it only logs.
        boost::asio::post(services_.mainExecutor, [logger, application = services_.application] {
            if (const auto scene = foregroundActiveWindowScene(*application)) {
                storekit::SKStoreReviewController::requestReview(scene);
            } else {
                logger->logError(LogTag::voc,
                                 "No active scenes found, unable to display App Store Review request prompt",
                                 {}, true);
            }
        });
    } else {
        // The app store id must be a string in the bundle; it is joined as appStoreAppUrl, then
        // the id, then writeReviewSuffix to form the review link.
        const auto* appStoreId = services_.mainBundle->object(appStoreIdKey);
        const auto* appStoreIdText = appStoreId ? appStoreId->string() : nullptr;
        if (!appStoreIdText) {
            logger->logError(
                LogTag::voc,
                "No TovenmarkAppStoreID provided, unable to redirect to AppStore for app reviews", {}, true);
            return;
        }
        // Without the store's address the link is no URL, and is refused as one below.
        const auto link = foundation::URL::make(services_.appStoreAppUrl + *appStoreIdText +
                                                std::string(writeReviewSuffix));
        // A link that fails to parse or cannot be opened logs and returns, so the count and the
        // metric are left unchanged.
        if (!link || !uikit::UIApplicationURLOpening::canOpenURL(*link)) {
            logger->logError(
                LogTag::voc,
                "Device does not have AppStore installed, unable to redirect to AppStore for app reviews", {},
                true);
            return;
        }
        services_.application->open(link->absoluteString(), {}, {});
    }
    // Both paths that reach here raise the count by one, for example from 2 to 3, and save it at
    // once, then record "T_Click" with no action set id.
    services_.userDefaults->set(foundation::PropertyListValue(count + 1), reviewCountKey);
    services_.userDefaults->synchronize();
    const std::optional<std::string> creativeID =
        creativeDefinition ? std::optional<std::string>(creativeDefinition->creativeID) : std::nullopt;
    services_.clickMetricService->recordMetric("T_Click", *interceptID, creativeID, std::nullopt);
}

}  // namespace tvm
