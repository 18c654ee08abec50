#pragma once

#include <cstdint>
#include <variant>

#include "PrivateSide/Common/Events/Target.hpp"

namespace tvm {

/// Where and when a recognized tap happened: the point in the window's coordinates, the time in
/// milliseconds since 1970.
struct TouchData {
    double x = 0;
    double y = 0;
    std::int64_t timestamp = 0;
    friend bool operator==(const TouchData&, const TouchData&) = default;
};

/// The tap point of the signal events, narrowed to single precision.
inline Target makeTarget(const TouchData& touch) {
    return Target{static_cast<float>(touch.x), static_cast<float>(touch.y)};
}

/// A gesture the detector recognized. Only taps and quadruple taps are produced.
struct GestureEvent {
    struct Tap {
        TouchData touchData;
        friend bool operator==(const Tap&, const Tap&) = default;
    };
    struct QuadrupleTap {
        TouchData lastTouchData;
        friend bool operator==(const QuadrupleTap&, const QuadrupleTap&) = default;
    };
    struct SwipeLeft {
        friend bool operator==(const SwipeLeft&, const SwipeLeft&) = default;
    };
    struct SwipeRight {
        friend bool operator==(const SwipeRight&, const SwipeRight&) = default;
    };
    struct Undefined {
        friend bool operator==(const Undefined&, const Undefined&) = default;
    };

    std::variant<Tap, QuadrupleTap, SwipeLeft, SwipeRight, Undefined> value;

    static GestureEvent tap(TouchData touchData) { return GestureEvent{Tap{touchData}}; }
    static GestureEvent quadrupleTap(TouchData lastTouchData) {
        return GestureEvent{QuadrupleTap{lastTouchData}};
    }
    friend bool operator==(const GestureEvent&, const GestureEvent&) = default;
};

}  // namespace tvm
