#pragma once

#include <string>

#include "platform/uikit/UIDevice.hpp"

namespace tvm {

/// The device's hardware machine identifier (the `uname` machine field, for example "x86_64"), the
/// name under which the framework reports the device's model.
inline std::string codename(const uikit::UIDevice& device) {
    return device.machineIdentifier();
}

}  // namespace tvm
