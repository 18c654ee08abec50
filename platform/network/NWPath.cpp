/*
 * Maps the interface type and path status enums to their names, and answers whether a path uses an
 * interface type by scanning its interface list.
 */
#include "platform/network/NWPath.hpp"

#include <algorithm>
#include <utility>

namespace network {

std::string_view toString(NWInterfaceType type) noexcept {
    switch (type) {
        case NWInterfaceType::other:
            return "other";
        case NWInterfaceType::wifi:
            return "wifi";
        case NWInterfaceType::cellular:
            return "cellular";
        case NWInterfaceType::wiredEthernet:
            return "wiredEthernet";
        case NWInterfaceType::loopback:
            return "loopback";
    }
    // Reached only for a value outside the enumerators, such as a cast integer; it falls back to
    // the name of the first one.
    return "other";
}

std::string_view toString(NWPath::Status status) noexcept {
    switch (status) {
        case NWPath::Status::satisfied:
            return "satisfied";
        case NWPath::Status::unsatisfied:
            return "unsatisfied";
        case NWPath::Status::requiresConnection:
            return "requiresConnection";
    }
    return "unsatisfied";
}

NWPath::NWPath(Status status, std::vector<NWInterface> availableInterfaces)
    : status_(status), interfaces_(std::move(availableInterfaces)) {}

bool NWPath::usesInterfaceType(NWInterfaceType type) const noexcept {
    // An empty interface list answers false whatever the status.
    return std::ranges::any_of(interfaces_, [type](const NWInterface& i) { return i.type == type; });
}

}  // namespace network
