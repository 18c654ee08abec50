/*
 * Parses route netlink datagrams into a table of links and a set of links carrying default routes,
 * then derives an NWPath from them. read walks the messages that carry the given sequence number,
 * handing link messages to readLink and route messages to readRoute. It answers complete on
 * NLMSG_DONE and refused on a kernel error. It answers failed on malformed, interrupted or overrun
 * input, and incomplete when no terminating message has arrived yet. path types and ranks the up,
 * non-loopback links. netlinkNotificationAffectsPath separately screens notification datagrams, so
 * only those able to change the path cause a new read.
 */
#include "platform/network/NetlinkPathReader.hpp"

#include <linux/if.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace network {

namespace {

constexpr std::size_t align4(std::size_t length) {
    // Rounds up to netlink's 4-byte alignment: 5 gives 8, and 8 stays 8.
    return (length + 3) & ~std::size_t{3};
}

/// A copy of the `T` at the start of `bytes`, when it holds one (message bytes need not be aligned).
template <typename T>
std::optional<T> load(std::span<const std::byte> bytes) {
    if (bytes.size() < sizeof(T)) return std::nullopt;
    T value;
    std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

/// One netlink message: its header and its payload, inside the datagram.
struct Message {
    nlmsghdr header;
    std::span<const std::byte> body;
};

/// Calls `visit(message)` for each message of `datagram` until it answers false. Answers false when the
/// datagram is malformed (a length below a header or beyond the datagram, or bytes left over).
template <typename Visit>
bool forEachMessage(std::span<const std::byte> datagram, Visit&& visit) {
    std::size_t offset = 0;
    while (offset < datagram.size()) {
        const auto rest = datagram.subspan(offset);
        const auto header = load<nlmsghdr>(rest);
        // The length must cover the 16-byte header and stay within what is left: a message
        // claiming 40 bytes in a 32-byte remainder fails.
        if (!header || header->nlmsg_len < sizeof(nlmsghdr) || header->nlmsg_len > rest.size()) return false;
        const std::size_t headerLength = align4(sizeof(nlmsghdr));
        const auto body = header->nlmsg_len >= headerLength
                              ? rest.subspan(headerLength, header->nlmsg_len - headerLength)
                              : std::span<const std::byte>();
        // A visitor asking to stop is not a malformed datagram, so this still answers true.
        if (!visit(Message{*header, body})) return true;
        // The last message may lack its padding; min stops at the end instead of overshooting.
        // With length 18 and 18 bytes left, align4 gives 20, min gives 18, and the loop ends.
        offset += std::min(align4(header->nlmsg_len), rest.size());
    }
    return true;
}

/// Calls `visit(type, payload)` for each attribute in `bytes`. Answers false when they are malformed.
template <typename Visit>
bool forEachAttribute(std::span<const std::byte> bytes, Visit&& visit) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const auto rest = bytes.subspan(offset);
        const auto attribute = load<rtattr>(rest);
        if (!attribute || attribute->rta_len < sizeof(rtattr) || attribute->rta_len > rest.size())
            return false;
        const std::size_t headerLength = align4(sizeof(rtattr));
        const auto payload = attribute->rta_len >= headerLength
                                 ? rest.subspan(headerLength, attribute->rta_len - headerLength)
                                 : std::span<const std::byte>();
        // Masks off the nested and byte-order flag bits so types compare with the plain IFLA_ and
        // RTA_ constants; every attribute is visited, and none can stop the walk.
        visit(static_cast<unsigned>(attribute->rta_type & NLA_TYPE_MASK), payload);
        offset += std::min(align4(attribute->rta_len), rest.size());
    }
    return true;
}

/// The attributes that follow a fixed family header of type `Header` in a message body.
template <typename Header>
std::optional<std::span<const std::byte>> attributesAfter(std::span<const std::byte> body) {
    if (body.size() < sizeof(Header)) return std::nullopt;
    // Attributes start at the header's 4-aligned end; a body holding only the header yields an
    // empty span.
    return body.subspan(std::min(align4(sizeof(Header)), body.size()));
}

/// A NUL-terminated name, cut at the end of its payload when the NUL is missing.
std::string nameOf(std::span<const std::byte> payload) {
    const auto* text = reinterpret_cast<const char*>(payload.data());
    return std::string(text, ::strnlen(text, payload.size()));
}

/// Whether a route message is about a usable default route of the main table; nothing when its
/// attributes are malformed.
std::optional<bool> isMainDefaultRoute(const rtmsg& route, std::span<const std::byte> attributes) {
    // The header's table field is 8 bits; RTA_TABLE, when present, carries the full id and
    // overrides it.
    std::uint32_t table = route.rtm_table;
    const bool wellFormed =
        forEachAttribute(attributes, [&table](unsigned type, std::span<const std::byte> payload) {
            if (type == RTA_TABLE) {
                if (auto value = load<std::uint32_t>(payload)) table = *value;
            }
        });
    if (!wellFormed) return std::nullopt;
    return (route.rtm_family == AF_INET || route.rtm_family == AF_INET6) && route.rtm_dst_len == 0 &&
           route.rtm_type == RTN_UNICAST && table == RT_TABLE_MAIN;
}

}  // namespace

bool NetlinkPathReader::readLink(std::span<const std::byte> body) {
    const auto info = load<ifinfomsg>(body);
    const auto attributes = attributesAfter<ifinfomsg>(body);
    if (!info || !attributes) return false;
    Link link;
    link.hardwareType = info->ifi_type;
    link.flags = info->ifi_flags;
    // Stays unknown without IFLA_OPERSTATE, and path then decides by the carrier flag.
    link.operationalState = IF_OPER_UNKNOWN;
    const bool wellFormed =
        forEachAttribute(*attributes, [&link](unsigned type, std::span<const std::byte> payload) {
            if (type == IFLA_IFNAME) {
                link.name = nameOf(payload);
            } else if (type == IFLA_OPERSTATE) {
                if (auto state = load<std::uint8_t>(payload)) link.operationalState = *state;
            } else if (type == IFLA_WIRELESS) {
                link.wireless = true;
            }
        });
    // A malformed attribute list fails the whole read rather than storing a partial link.
    if (!wellFormed) return false;
    // Beyond maximumLinks, new indexes are dropped but known ones still update, so the map stays
    // bounded; a repeated index replaces its entry.
    if (links_.size() < maximumLinks || links_.contains(info->ifi_index)) {
        links_[info->ifi_index] = std::move(link);
    }
    return true;
}

bool NetlinkPathReader::readRoute(std::span<const std::byte> body) {
    const auto route = load<rtmsg>(body);
    const auto attributes = attributesAfter<rtmsg>(body);
    if (!route || !attributes) return false;
    std::vector<int> outputs;
    bool hopsWellFormed = true;
    const bool wellFormed = forEachAttribute(*attributes, [&](unsigned type,
                                                              std::span<const std::byte> payload) {
        if (type == RTA_OIF) {
            if (auto index = load<std::int32_t>(payload)) outputs.push_back(*index);
        } else if (type == RTA_MULTIPATH) {
            // A list of next hops, each a `rtnexthop` with its own attributes after it.
            std::size_t offset = 0;
            while (offset < payload.size()) {
                const auto hop = load<rtnexthop>(payload.subspan(offset));
                // Same bounds rule as for messages, checked against the multipath bytes left; the
                // attribute visitor cannot report failure, so a bad hop sets hopsWellFormed
                // instead.
                if (!hop || hop->rtnh_len < sizeof(rtnexthop) || hop->rtnh_len > payload.size() - offset) {
                    hopsWellFormed = false;
                    return;
                }
                // Next hops flagged dead are skipped.
                if (!(hop->rtnh_flags & RTNH_F_DEAD)) outputs.push_back(hop->rtnh_ifindex);
                offset += std::min(align4(hop->rtnh_len), payload.size() - offset);
            }
        }
    });
    const auto isDefault = isMainDefaultRoute(*route, *attributes);
    if (!wellFormed || !hopsWellFormed || !isDefault) return false;
    // A route that is well formed but not a main default route, or is flagged dead, is accepted
    // and changes nothing.
    if (!*isDefault || (route->rtm_flags & RTNH_F_DEAD)) return true;
    for (const int index : outputs) {
        if (defaultRouteLinks_.size() >= maximumLinks) break;
        defaultRouteLinks_.insert(index);
    }
    return true;
}

NetlinkPathReader::Progress NetlinkPathReader::read(std::span<const std::byte> datagram,
                                                    std::uint32_t sequence) {
    std::optional<Progress> outcome;
    const bool wellFormed = forEachMessage(datagram, [&](const Message& message) {
        // Only messages with the request's sequence number count; others on the socket are
        // skipped.
        if (message.header.nlmsg_seq != sequence) return true;
        // The kernel flags a dump as interrupted when the tables changed during it, so the partial
        // result is rejected.
        if (message.header.nlmsg_flags & NLM_F_DUMP_INTR) {
            outcome = Progress::failed;
            return false;
        }
        switch (message.header.nlmsg_type) {
            case NLMSG_DONE:
                outcome = Progress::complete;
                return false;
            case NLMSG_ERROR: {
                // A nonzero code means the kernel refused the request; zero is an acknowledgement,
                // and reading goes on.
                const auto error = load<std::int32_t>(message.body);  // nlmsgerr::error
                if (!error) {
                    outcome = Progress::failed;
                } else if (*error != 0) {
                    outcome = Progress::refused;
                } else {
                    return true;  // an acknowledgement
                }
                return false;
            }
            case NLMSG_OVERRUN:
                outcome = Progress::failed;
                return false;
            case RTM_NEWLINK:
                if (!readLink(message.body)) outcome = Progress::failed;
                // The walk continues only while no outcome is set, so the first bad link or route
                // ends it.
                return !outcome;
            case RTM_NEWROUTE:
                if (!readRoute(message.body)) outcome = Progress::failed;
                return !outcome;
            default:
                return true;
        }
    });
    if (!wellFormed) return Progress::failed;
    // No terminating message yet: more of the reply is still to come.
    return outcome.value_or(Progress::incomplete);
}

NWPath NetlinkPathReader::path(const InterfaceProbe& probe) const {
    struct Found {
        NWInterface interface;
        bool hasDefaultRoute = false;
    };
    std::vector<Found> up;
    for (const auto& [index, link] : links_) {
        if (link.hardwareType == ARPHRD_LOOPBACK || (link.flags & IFF_LOOPBACK)) continue;
        const bool carrier = link.flags & IFF_LOWER_UP;
        // Up needs IFF_UP plus operstate UP, or operstate UNKNOWN with carrier: a link with
        // IFF_UP, UNKNOWN and no IFF_LOWER_UP is left out.
        const bool isUp = (link.flags & IFF_UP) && (link.operationalState == IF_OPER_UP ||
                                                    (link.operationalState == IF_OPER_UNKNOWN && carrier));
        if (!isUp || link.name.empty()) continue;
        const InterfaceHints hints = probe ? probe(link.name) : InterfaceHints{};
        NWInterfaceType type = NWInterfaceType::other;
        // Wireless is tested first because Wi-Fi links also report ARPHRD_ETHER. Cellular comes
        // next, by hint or wwan name prefix, then Ethernet; anything else is other.
        if (link.wireless || hints.wireless || hints.deviceType == "wlan") {
            type = NWInterfaceType::wifi;
        } else if (hints.deviceType == "wwan" || link.name.starts_with("wwan")) {
            type = NWInterfaceType::cellular;
        } else if (link.hardwareType == ARPHRD_ETHER) {
            type = NWInterfaceType::wiredEthernet;
        }
        up.push_back(Found{NWInterface{link.name, type}, defaultRouteLinks_.contains(index)});
    }
    // Default-route links come first, then order is by name: eth0 without and wlan0 with a default
    // route sort as wlan0, eth0.
    std::ranges::sort(up, [](const Found& a, const Found& b) {
        if (a.hasDefaultRoute != b.hasDefaultRoute) return a.hasDefaultRoute;
        return a.interface.name < b.interface.name;
    });
    // Once the route table is read, satisfied needs an up link with a default route; otherwise any
    // up link suffices.
    const bool satisfied = routeTableRead_
                               ? std::ranges::any_of(up, [](const Found& f) { return f.hasDefaultRoute; })
                               : !up.empty();
    std::vector<NWInterface> interfaces;
    interfaces.reserve(up.size());
    for (auto& found : up) interfaces.push_back(std::move(found.interface));
    return NWPath(satisfied ? NWPath::Status::satisfied : NWPath::Status::unsatisfied, std::move(interfaces));
}

bool netlinkNotificationAffectsPath(std::span<const std::byte> datagram) {
    bool affects = false;
    const bool wellFormed = forEachMessage(datagram, [&affects](const Message& message) {
        switch (message.header.nlmsg_type) {
            case RTM_NEWLINK: {
                // A wireless extension event (a scan finished, ...) comes as a link message carrying
                // IFLA_WIRELESS; the link's state did not change.
                const auto attributes = attributesAfter<ifinfomsg>(message.body);
                bool wirelessEvent = false;
                const bool readable =
                    attributes && forEachAttribute(*attributes, [&wirelessEvent](unsigned type,
                                                                                 std::span<const std::byte>) {
                        if (type == IFLA_WIRELESS) wirelessEvent = true;
                    });
                affects = !readable || !wirelessEvent;
                break;
            }
            case RTM_NEWROUTE:
            case RTM_DELROUTE: {
                const auto route = load<rtmsg>(message.body);
                const auto attributes = attributesAfter<rtmsg>(message.body);
                const auto isDefault =
                    route && attributes ? isMainDefaultRoute(*route, *attributes) : std::nullopt;
                // Unreadable route messages count as changes; readable ones count only when they
                // concern a main default route.
                affects = !isDefault || *isDefault;
                break;
            }
            case RTM_DELLINK:
            case RTM_NEWADDR:
            case RTM_DELADDR:
            case NLMSG_ERROR:
            case NLMSG_OVERRUN:
                affects = true;
                break;
            default:
                break;
        }
        return !affects;
    });
    // A malformed datagram forces a reread too.
    return affects || !wellFormed;
}

}  // namespace network
