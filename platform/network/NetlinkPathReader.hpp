#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>

#include "platform/network/NWPath.hpp"

namespace network {

/// What sysfs knows about an interface that route netlink does not carry.
struct InterfaceHints {
    bool wireless = false;   // wireless extensions or an 802.11 PHY
    std::string deviceType;  // the DEVTYPE of the device's uevent ("wlan", "wwan", ...); empty when none
};

/// Answers the hints for an interface name; called only for interfaces that are up.
using InterfaceProbe = std::function<InterfaceHints(const std::string& name)>;

/// Builds a path from the kernel's answers to route netlink dump requests (the links, then the IPv4 and
/// IPv6 route tables). It only reads bytes: the caller sends the requests and receives the datagrams.
/// Whatever a datagram holds, nothing is read past it or past a message's or attribute's stated end.
///
/// The path's interfaces are the non-loopback links that are up (operational state up, or unknown with a
/// carrier, as tunnels and dummies report), those holding a default route of the main table first. A
/// link is Wi-Fi when the kernel or the probe says it is wireless or the probe names a `wlan` device,
/// cellular for a `wwan` device or name, wired when its hardware is Ethernet, and other otherwise. The
/// path is satisfied when an up link holds an IPv4 or IPv6 default route; when no route table could
/// be read, when any link is up.
class NetlinkPathReader {
public:
    enum class Progress {
        incomplete,  // the dump goes on in later datagrams
        complete,    // the dump's end was read
        refused,     // the kernel answered the request with an error
        failed,      // interrupted by a change of the kernel's tables, or malformed: read it again
    };

    /// More links than this are ignored.
    static constexpr std::size_t maximumLinks = 256;

    /// Reads one datagram of the answer to the dump request numbered `sequence`; messages answering
    /// other requests are skipped. After a malformed message the rest of the datagram is not read.
    Progress read(std::span<const std::byte> datagram, std::uint32_t sequence);

    /// Records that a route table was read to its end, so that satisfaction goes by default routes.
    void noteRouteTableRead() noexcept { routeTableRead_ = true; }

    /// The path the messages read so far describe. Without a probe, links have no hints.
    NWPath path(const InterfaceProbe& probe = nullptr) const;

private:
    struct Link {
        std::string name;
        std::uint16_t hardwareType = 0;
        std::uint32_t flags = 0;
        std::uint8_t operationalState = 0;
        bool wireless = false;
    };

    bool readLink(std::span<const std::byte> body);
    bool readRoute(std::span<const std::byte> body);

    std::map<int, Link> links_;
    std::set<int> defaultRouteLinks_;
    bool routeTableRead_ = false;
};

/// Whether a datagram from the notification groups can change the path: a link change other than a
/// wireless extension event, an address change (the kernel drops the routes over a removed address
/// without announcing it), a change of a default route, a notice of lost messages, or anything it
/// cannot read.
bool netlinkNotificationAffectsPath(std::span<const std::byte> datagram);

}  // namespace network
