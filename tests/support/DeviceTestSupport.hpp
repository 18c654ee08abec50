#pragma once

#include "platform/uikit/UIDevice.hpp"

namespace tvmtest {

/// The process's device, for a service whose test reads what it sends against that device.
inline const uikit::UIDevice& processDevice() {
    return uikit::UIDevice::current();
}

}  // namespace tvmtest
