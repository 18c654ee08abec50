#pragma once

#include <functional>

#include "platform/foundation/Date.hpp"

namespace tvm {

/// The source of wall-clock time ("now" as a date) for everything that stamps, compares or reports a
/// date. Delays come from a `concurrency::Clock` instead.
using WallClock = std::function<foundation::Date()>;

/// The device's wall clock.
inline WallClock systemWallClock() {
    return [] { return foundation::Date::now(); };
}

}  // namespace tvm
