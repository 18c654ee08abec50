/*
 * Registers a subclass of the base tap recognizer class. Each sequence it recognizes becomes a
 * quadruple-tap event carrying the touch data stamped at recognition.
 */
#include "PrivateSide/Core/Detectors/Gestures/QuadrupleTapGestureRecognizer.hpp"

#include <utility>

namespace tvm {

const objc::Class& QuadrupleTapGestureRecognizer::classObject() {
    static const objc::Class& cls =
        objc::classNamed("QuadrupleTapGestureRecognizer", BaseTapGestureRecognizer::classObject());
    return cls;
}

QuadrupleTapGestureRecognizer::QuadrupleTapGestureRecognizer(std::size_t numberOfTaps, NowProvider now)
    : BaseTapGestureRecognizer(classObject(), numberOfTaps, std::move(now)) {}

// The tap count comes from the constructor; this method only picks the event kind.
GestureEvent QuadrupleTapGestureRecognizer::createGestureEvent(const TouchData& touchData) const {
    return GestureEvent::quadrupleTap(touchData);
}

}  // namespace tvm
