#pragma once

#include <cstdint>

#include "PrivateSide/Common/Events/Target.hpp"

namespace tvm {

/// A tap that hit nothing interactive (a signal event).
struct DeadTapSignalEvent {
    std::int64_t timestamp = 0;  // milliseconds since 1970
    Target target;
};

}  // namespace tvm
