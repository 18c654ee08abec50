#pragma once

#include <set>
#include <string>

#include "platform/foundation/URL.hpp"

namespace uikit {

/// `UIApplication.canOpenURL`: whether some application on the device handles the URL's scheme. Headless,
/// the device handles the schemes set here ("http" and "https" until set; compared without letter case).
/// Safe from any thread.
struct UIApplicationURLOpening {
    static bool canOpenURL(const foundation::URL& url);
    /// Test driver: the schemes (in lower case) the device can open from now on.
    static void setOpenableSchemes(std::set<std::string> schemes);
};

}  // namespace uikit
