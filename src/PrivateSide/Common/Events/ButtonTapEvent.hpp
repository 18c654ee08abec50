#pragma once

#include <cstdint>
#include <string>

#include "PrivateSide/Common/Events/DetectionType.hpp"

namespace tvm {

/// A tapped button: the identifier the host reported or the one the button detector derived.
struct ButtonTapEvent {
    std::int64_t timestamp = 0;  // milliseconds since 1970
    std::string buttonIdentifier;
    DetectionType detectionType = DetectionType::manual;
};

}  // namespace tvm
