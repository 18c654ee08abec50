/*
 * Registers a subclass of the base tap recognizer class. Each recognized sequence becomes a
 * single-tap event carrying the touch data stamped at recognition.
 */
#include "PrivateSide/Core/Detectors/Gestures/SingleTapGestureRecognizer.hpp"

#include <utility>

namespace tvm {

const objc::Class& SingleTapGestureRecognizer::classObject() {
    static const objc::Class& cls =
        objc::classNamed("SingleTapGestureRecognizer", BaseTapGestureRecognizer::classObject());
    return cls;
}

SingleTapGestureRecognizer::SingleTapGestureRecognizer(std::size_t numberOfTaps, NowProvider now)
    : BaseTapGestureRecognizer(classObject(), numberOfTaps, std::move(now)) {}

// The tap count comes from the constructor; this method only picks the event kind.
GestureEvent SingleTapGestureRecognizer::createGestureEvent(const TouchData& touchData) const {
    return GestureEvent::tap(touchData);
}

}  // namespace tvm
