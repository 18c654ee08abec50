/*
 * Defines the platform class behind the tap recognizers and turns each recognized action into a
 * `GestureEvent`. The class, with its action method, is registered once. The constructor targets
 * the action at the recognizer itself. The action then calls `handleRecognizedTap`, which stamps
 * the location and wall-clock time, while the subclass's `createGestureEvent` picks the event
 * kind.
 */
#include "PrivateSide/Core/Detectors/Gestures/BaseTapGestureRecognizer.hpp"

#include <any>
#include <utility>

#include "platform/concurrency/TaskContext.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/uikit/UIView.hpp"

namespace tvm {

const objc::Class& BaseTapGestureRecognizer::classObject() {
    // A function-local static, so the class and its method are registered once even when several
    // subclasses ask for it.
    static const objc::Class& cls = []() -> const objc::Class& {
        objc::Class& created =
            objc::classNamed("BaseTapGestureRecognizer", uikit::UITapGestureRecognizer::classObject());
        created.addInstanceMethod(actionSelector, [](objc::Object& self, const objc::Arguments&) -> std::any {
            // The platform sends the action from its touch delivery: nothing may unwind into the host.
            try {
                // A receiver that is not one of these recognizers gets no event.
                if (auto* recognizer = dynamic_cast<BaseTapGestureRecognizer*>(&self)) {
                    recognizer->handleRecognizedTap();
                }
            } catch (...) {
                concurrency::reportFault("a tap gesture could not be handled");
            }
            return {};
        });
        return created;
    }();
    return cls;
}

BaseTapGestureRecognizer::BaseTapGestureRecognizer(const objc::Class& objcClass, std::size_t numberOfTaps,
                                                   NowProvider now)
    : uikit::UITapGestureRecognizer(objcClass), now_(std::move(now)) {
    addSelfAsTarget(actionSelector);
    // The tap count is the only difference between the single and quadruple recognizers.
    numberOfTapsRequired = numberOfTaps;
    cancelsTouchesInView = false;
    delaysTouchesBegan = false;
    delaysTouchesEnded = false;
}

void BaseTapGestureRecognizer::handleRecognizedTap() {
    const auto attached = view();
    const uikit::CGPoint point = location(attached.get());
    const std::int64_t time = now_().millisecondsSince1970();
    gestureSubject.send(createGestureEvent(TouchData{point.x, point.y, time}));
}

}  // namespace tvm
