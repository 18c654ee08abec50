#pragma once

#include <cstdint>

#include "PrivateSide/Common/Events/Target.hpp"

namespace tvm {

/// A tap seen by the gesture detection (an interaction event).
struct TapInteractionEvent {
    std::int64_t timestamp = 0;  // milliseconds since 1970
    Target target;
};

}  // namespace tvm
