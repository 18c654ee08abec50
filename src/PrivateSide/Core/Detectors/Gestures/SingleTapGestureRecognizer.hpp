#pragma once

#include "PrivateSide/Core/Detectors/Gestures/BaseTapGestureRecognizer.hpp"

namespace tvm {

/// Reports every recognized tap as `GestureEvent::tap`. The gesture detector's recognizer requires 1 tap.
class SingleTapGestureRecognizer final : public BaseTapGestureRecognizer {
public:
    static const objc::Class& classObject();

    explicit SingleTapGestureRecognizer(std::size_t numberOfTaps, NowProvider now);

protected:
    GestureEvent createGestureEvent(const TouchData& touchData) const override;
};

}  // namespace tvm
