#pragma once

namespace tvm {

/// The tapped point, as the detector reports it.
struct Target {
    float x = 0;
    float y = 0;
};

}  // namespace tvm
