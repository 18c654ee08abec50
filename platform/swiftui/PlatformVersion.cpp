/*
 * Keeps one process-wide version, starting at the default, that current copies out and setCurrent
 * overwrites without a lock, so main thread only.
 */
#include "platform/swiftui/PlatformVersion.hpp"

namespace swiftui {

namespace {

PlatformVersion& currentVersion() {
    static auto* version = new PlatformVersion(PlatformVersion::defaultVersion());  // main thread only
    return *version;
}

}  // namespace

PlatformVersion PlatformVersion::current() {
    return currentVersion();
}

void PlatformVersion::setCurrent(PlatformVersion version) {
    currentVersion() = version;
}

}  // namespace swiftui
