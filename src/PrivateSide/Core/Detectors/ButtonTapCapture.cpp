#include "PrivateSide/Core/Detectors/ButtonTapCapture.hpp"

#include <any>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/foundation/StringUnicode.hpp"
#include "platform/objc/Object.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UIEvent.hpp"
#include "platform/uikit/UIView.hpp"

namespace tvm {
namespace {

constexpr std::string_view kStartFailed = "Automatic button tracking failed to start.";
constexpr std::string_view kDuplicateEvent =
    "Duplicate button tap event ignored (same UIEvent delivered for a single tap).";
constexpr std::string_view kUnresolvedIdentifier =
    "Could not resolve button tap identifier: accessibility identifier is missing or empty.";

/// The capture's process-wide state. Only the main thread touches it (the start runs on the main actor,
/// the exchanged method inside the platform's event delivery), so it has no lock.
struct CaptureState {
    bool swizzled = false;
    bool tracking = false;
    ButtonTapHandler handler;
    std::shared_ptr<TovenmarkLogProtocol> logger;
    // The last event seen, by identity only: the weak reference never keeps the event alive.
    std::weak_ptr<uikit::UIEvent> lastEvent;
    double lastEventTimestamp = 0;
};

CaptureState& state() {
    static auto* instance = new CaptureState();  // never destroyed: the exchange outlives every object
    return *instance;
}

const std::vector<const objc::Class*>& senderClasses() {
    static const std::vector<const objc::Class*> classes{&uikit::UIButton::classObject(),
                                                         &uikit::UIBarButtonItem::classObject()};
    return classes;
}

objc::Class& applicationClass() {
    const auto& declared = uikit::UIApplication::classObject();
    // The runtime owns every class; it hands out the mutable one the method table lives in.
    return *objc::Runtime::shared().lookUpClass(declared.name());
}

std::optional<std::string> resolveButtonIdentifier(const objc::Object& sender, TovenmarkLogProtocol* logger) {
    std::optional<std::string> identifier;
    if (const auto* view = dynamic_cast<const uikit::UIView*>(&sender)) {
        identifier = view->accessibilityIdentifier();
    } else if (const auto* item = dynamic_cast<const uikit::UIBarButtonItem*>(&sender)) {
        identifier = item->accessibilityIdentifier();
    }
    if (identifier) {
        // Read from the host's own control, not handed in through the facade: repaired here as host
        // text is there, each ill-formed UTF-8 sequence as U+FFFD.
        auto trimmed = foundation::trimmingWhitespacesAndNewlines(*identifier);
        if (!trimmed.empty()) return foundation::replacingInvalidUTF8(trimmed);
    }
    if (logger != nullptr) logger->logInfo(LogTag::detection, kUnresolvedIdentifier);
    return std::nullopt;
}

void handleSendAction(const std::any& senderArgument, const std::any& eventArgument) {
    const auto* sender = std::any_cast<std::shared_ptr<objc::Object>>(&senderArgument);
    if (sender == nullptr || !*sender) return;
    bool isButton = false;
    for (const auto* cls : senderClasses()) isButton = isButton || (*sender)->isKindOfClass(*cls);
    if (!isButton) return;

    auto& capture = state();
    const auto* event = std::any_cast<std::shared_ptr<uikit::UIEvent>>(&eventArgument);
    if (event != nullptr && *event) {
        const auto last = capture.lastEvent.lock();
        if (last == *event && capture.lastEventTimestamp == (*event)->timestamp()) {
            if (capture.logger) capture.logger->logInfo(LogTag::detection, kDuplicateEvent);
            return;
        }
        capture.lastEvent = *event;
        capture.lastEventTimestamp = (*event)->timestamp();
    }

    const auto identifier = resolveButtonIdentifier(**sender, capture.logger.get());
    if (!identifier) return;
    if (capture.handler) capture.handler(*identifier);
}

/// Runs in place of the platform's action sending once the methods are exchanged.
std::any swizzledSendAction(objc::Object& self, const objc::Arguments& arguments) {
    if (state().tracking && arguments.size() >= 4) {
        try {
            handleSendAction(arguments[2], arguments[3]);
        } catch (...) {
            // Capture is best effort: the host's action below must run whatever happened here.
        }
    }
    // The exchange bound the framework's selector to the platform's implementation.
    const auto sent = objc::send(self, kSwizzledSendActionSelector, arguments);
    if (!sent) return false;
    const auto* performed = std::any_cast<bool>(&*sent);
    return performed != nullptr && *performed;
}

}  // namespace

void registerButtonTapCaptureMethods() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        applicationClass().addInstanceMethod(kSwizzledSendActionSelector, swizzledSendAction);
    });
}

void startButtonTapDetection(ButtonTapHandler handler, std::shared_ptr<TovenmarkLogProtocol> logger) {
    registerButtonTapCaptureMethods();
    auto& capture = state();
    if (!capture.swizzled) {
        auto& cls = applicationClass();
        objc::Method* original = cls.instanceMethod(uikit::UIApplication::sendActionSelector);
        objc::Method* swizzled = cls.instanceMethod(kSwizzledSendActionSelector);
        if (original == nullptr || swizzled == nullptr) {
            if (logger) logger->logError(LogTag::detection, kStartFailed, {}, true);
            return;
        }
        objc::exchangeImplementations(*original, *swizzled);
        capture.swizzled = true;
    }
    capture.tracking = true;
    capture.handler = std::move(handler);
    capture.logger = std::move(logger);
}

}  // namespace tvm
