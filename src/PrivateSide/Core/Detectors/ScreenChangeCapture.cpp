/*
 * Hooks the view-controller class's appearance callbacks for the whole process and, once tracking
 * is on, reports each qualifying controller's appearance and disappearance to one handler.
 * registerScreenCaptureMethods adds two hook methods to the class. swizzleAppearanceMethods calls
 * it first, then exchanges the hooks' implementations with viewDidAppear: and viewDidDisappear:,
 * so the callbacks run the hooks and the hooks' selectors run the platform's code. startTracking
 * does that exchange at most once, then stores the options and handler in the shared CaptureState
 * that every hook reads. screenIdentity decides which controllers count and what they are called.
 */
#include "PrivateSide/Core/Detectors/ScreenChangeCapture.hpp"

#include <any>
#include <mutex>

#include "platform/foundation/StringUnicode.hpp"
#include "platform/objc/Object.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/uikit/UIViewController.hpp"

namespace tvm {
namespace {

constexpr std::string_view kStartFailed = "Automatic screen tracking failed to start.";
constexpr std::string_view kAlreadyStarted = "Automatic screen tracking is already started.";
constexpr std::string_view kStarted = "Automatic screen tracking started.";

/// The capture's process-wide state. Only the main thread touches it (the start on the main actor, the
/// hooks inside the controllers' appearance callbacks), so it has no lock.
struct CaptureState {
    bool swizzled = false;
    bool tracking = false;
    ScreenChangeHandler handler;
    NavigationTrackingOptions options;
};

CaptureState& state() {
    static auto* instance = new CaptureState();  // never destroyed: the exchange outlives every object
    return *instance;
}

// Looks the class up by the declared class's name so that methods are added to, and exchanged in,
// the runtime's own class object, the one the appearance callbacks dispatch through.
objc::Class& viewControllerClass() {
    const auto& declared = uikit::UIViewController::classObject();
    // The runtime owns every class; it hands out the mutable one the method table lives in.
    return *objc::Runtime::shared().lookUpClass(declared.name());
}

// Reports the change only while tracking is on, and only for view controllers that have an
// identity. It then always forwards the call, so a controller's own appearance work runs once per
// callback whether or not the change was reported.
void handleAppearanceChange(objc::Object& self, bool animated, ScreenChangeType changeType,
                            const char* forwardSelector) {
    auto& capture = state();
    if (capture.tracking) {
        try {
            if (const auto* controller = dynamic_cast<const uikit::UIViewController*>(&self)) {
                const auto identity = screenIdentity(*controller, capture.options);
                // A controller outside the options, or a container, yields no identity and is
                // skipped. An empty handler is skipped too.
                if (identity && capture.handler)
                    capture.handler(identity->screenName, identity->screenType, changeType);
            }
        } catch (...) {
            // Capture is best effort: the platform's own appearance handling below must still run.
        }
    }
    // The exchange bound the framework's selector to the platform's implementation.
    (void)objc::send(self, forwardSelector, {animated});
}

objc::Implementation appearanceHook(ScreenChangeType changeType, const char* forwardSelector) {
    // The animated flag is the first argument when that argument holds a bool; a missing or
    // differently typed argument reads as false rather than failing the callback.
    return [changeType, forwardSelector](objc::Object& self, const objc::Arguments& arguments) -> std::any {
        bool animated = false;
        if (!arguments.empty()) {
            if (const auto* flag = std::any_cast<bool>(&arguments[0])) animated = *flag;
        }
        handleAppearanceChange(self, animated, changeType, forwardSelector);
        return {};
    };
}

// Navigation, tab bar and split view controllers count as containers: screenIdentity gives them no
// identity, so they never reach the handler.
bool isContainer(const uikit::UIViewController& controller) {
    return dynamic_cast<const uikit::UINavigationController*>(&controller) != nullptr ||
           dynamic_cast<const uikit::UITabBarController*>(&controller) != nullptr ||
           dynamic_cast<const uikit::UISplitViewController*>(&controller) != nullptr;
}

}  // namespace

void registerScreenCaptureMethods() {
    static std::once_flag registered;
    // call_once runs the addition once even when several first calls race; later calls return at
    // once.
    std::call_once(registered, [] {
        auto& cls = viewControllerClass();
        cls.addInstanceMethod(kSwizzledViewDidAppearSelector,
                              appearanceHook(ScreenChangeType::appear, kSwizzledViewDidAppearSelector));
        cls.addInstanceMethod(kSwizzledViewDidDisappearSelector,
                              appearanceHook(ScreenChangeType::disappear, kSwizzledViewDidDisappearSelector));
    });
}

std::expected<void, SwizzlingError> swizzleAppearanceMethods() {
    registerScreenCaptureMethods();
    auto& capture = state();
    // A second exchange would swap the implementations back and undo the hooks, so it is refused.
    if (capture.swizzled) return std::unexpected(SwizzlingError::alreadyEnabled);
    auto& cls = viewControllerClass();
    objc::Method* appear = cls.instanceMethod(uikit::UIViewController::viewDidAppearSelector);
    objc::Method* swizzledAppear = cls.instanceMethod(kSwizzledViewDidAppearSelector);
    // Both members of each pair must exist before exchanging; a missing one leaves that callback
    // untouched and reports failed.
    if (appear == nullptr || swizzledAppear == nullptr) return std::unexpected(SwizzlingError::failed);
    objc::exchangeImplementations(*appear, *swizzledAppear);
    objc::Method* disappear = cls.instanceMethod(uikit::UIViewController::viewDidDisappearSelector);
    objc::Method* swizzledDisappear = cls.instanceMethod(kSwizzledViewDidDisappearSelector);
    if (disappear == nullptr || swizzledDisappear == nullptr) return std::unexpected(SwizzlingError::failed);
    objc::exchangeImplementations(*disappear, *swizzledDisappear);
    // Set only after both exchanges succeed, so any failure leaves swizzled false.
    capture.swizzled = true;
    return {};
}

void startTracking(const NavigationTrackingOptions& options, ScreenChangeHandler handler,
                   TovenmarkLogProtocol& logger) {
    auto& capture = state();
    // Exchanges only when not yet done, so swizzleAppearanceMethods' alreadyEnabled result never
    // arises here.
    if (!capture.swizzled && !swizzleAppearanceMethods()) {
        logger.logError(LogTag::navigation, kStartFailed, {}, true);
        return;
    }
    if (capture.tracking) {
        logger.logError(LogTag::navigation, kAlreadyStarted, {}, true);
        return;
    }
    capture.tracking = true;
    capture.options = options;
    capture.handler = std::move(handler);
    logger.logInfo(LogTag::navigation, kStarted);
}

std::optional<ScreenIdentity> screenIdentity(const uikit::UIViewController& controller,
                                             const NavigationTrackingOptions& options) {
    // The name is read from the host's own controller, not handed in through the facade, so it is
    // repaired here as host text is there: each ill-formed UTF-8 sequence reads as U+FFFD.
    if (dynamic_cast<const AnyUIHostingViewController*>(&controller) != nullptr) {
        // A SwiftUI screen needs the swiftUI option and a non-empty navigation title. It has no
        // title or class-name fallback, so an untitled hosting controller is not reported.
        if (!options.contains(NavigationTrackingOption::swiftUI)) return std::nullopt;
        auto name = navigationTitleScreenName(controller);
        if (!name) return std::nullopt;
        return ScreenIdentity{foundation::replacingInvalidUTF8(*name), kSwiftUIScreenType};
    }
    // Hosting controllers are handled above, so one never falls through to this UIKit branch, even
    // when only uiKit is enabled.
    if (!options.contains(NavigationTrackingOption::uiKit) || isContainer(controller)) return std::nullopt;
    return ScreenIdentity{foundation::replacingInvalidUTF8(uiKitScreenName(controller)), kUIKitScreenType};
}

std::string uiKitScreenName(const uikit::UIViewController& controller) {
    // Example: an empty navigation title and a title of "Settings" give "Settings"; both empty or
    // absent give the runtime class name.
    if (auto name = navigationTitleScreenName(controller)) return std::move(*name);
    if (const auto title = controller.title(); title && !title->empty()) return *title;
    return controller.objcClass().name();
}

std::optional<std::string> navigationTitleScreenName(const uikit::UIViewController& controller) {
    const auto& title = controller.navigationItem().title();
    if (title && !title->empty()) return *title;
    return std::nullopt;
}

}  // namespace tvm
