#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace network {

enum class NWInterfaceType { other, wifi, cellular, wiredEthernet, loopback };

std::string_view toString(NWInterfaceType type) noexcept;

/// One network interface a path can use.
struct NWInterface {
    std::string name;
    NWInterfaceType type = NWInterfaceType::other;

    bool operator==(const NWInterface&) const = default;
};

/// What the device's network looks like at one moment: whether traffic can flow, and over which
/// interfaces (most preferred first).
class NWPath {
public:
    enum class Status { satisfied, unsatisfied, requiresConnection };

    /// An unsatisfied path without interfaces.
    NWPath() = default;
    NWPath(Status status, std::vector<NWInterface> availableInterfaces);

    Status status() const noexcept { return status_; }
    const std::vector<NWInterface>& availableInterfaces() const noexcept { return interfaces_; }

    /// Whether one of the path's interfaces is of `type`. Answered whatever the status: a Wi-Fi link
    /// without a route is still a path over Wi-Fi.
    bool usesInterfaceType(NWInterfaceType type) const noexcept;
    /// Traffic over the path may cost money (it uses a cellular interface).
    bool isExpensive() const noexcept { return usesInterfaceType(NWInterfaceType::cellular); }

    bool operator==(const NWPath&) const = default;

private:
    Status status_ = Status::unsatisfied;
    std::vector<NWInterface> interfaces_;
};

std::string_view toString(NWPath::Status status) noexcept;

}  // namespace network
