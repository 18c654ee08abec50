#pragma once

#include <cstdint>

#include "PrivateSide/Common/Events/Target.hpp"

namespace tvm {

/// Repeated taps in quick succession on one spot (a signal event).
struct RageTapSignalEvent {
    std::int64_t timestamp = 0;  // milliseconds since 1970
    Target target;
};

}  // namespace tvm
