#pragma once

#include "PrivateSide/Core/Detectors/Gestures/BaseTapGestureRecognizer.hpp"

namespace tvm {

/// Reports every recognized tap sequence as `GestureEvent::quadrupleTap`, with the last touch. The
/// gesture detector's recognizer requires 4 taps.
class QuadrupleTapGestureRecognizer final : public BaseTapGestureRecognizer {
public:
    static const objc::Class& classObject();

    explicit QuadrupleTapGestureRecognizer(std::size_t numberOfTaps, NowProvider now);

protected:
    GestureEvent createGestureEvent(const TouchData& touchData) const override;
};

}  // namespace tvm
