#pragma once

#include <cstdint>
#include <vector>

#include "PrivateSide/Common/Events/DetectionType.hpp"
#include "PrivateSide/Common/Events/ScreenChangeType.hpp"
#include "PrivateSide/Common/Events/ScreenHierarchyElement.hpp"

namespace tvm {

/// Screens appearing or disappearing, in the order the producer lists them.
struct ScreenChangeEvent {
    std::int64_t timestamp = 0;  // milliseconds since 1970
    std::vector<ScreenHierarchyElement> screenHierarchy;
    ScreenChangeType changeType = ScreenChangeType::appear;
    DetectionType detectionType = DetectionType::manual;
};

}  // namespace tvm
