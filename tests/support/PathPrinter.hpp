#pragma once

#include <ostream>

#include "platform/network/NWPath.hpp"

namespace network {

// Readable paths in test failures: "satisfied [eth0 wiredEthernet, wlan0 wifi]".
inline void PrintTo(const NWPath& path, std::ostream* out) {
    *out << toString(path.status()) << " [";
    const char* separator = "";
    for (const auto& i : path.availableInterfaces()) {
        *out << separator << i.name << ' ' << toString(i.type);
        separator = ", ";
    }
    *out << ']';
}

}  // namespace network
