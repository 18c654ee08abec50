/*
 * Builds rtnetlink datagrams byte by byte and feeds them to NetlinkPathReader and
 * netlinkNotificationAffectsPath. Datagram appends messages back to back, each an nlmsghdr, a
 * family header and rtattr attributes padded to 4 bytes. pathOf reads a links dump and optionally
 * a routes dump, then asks the reader for an NWPath using per-name InterfaceHints. The tests cover
 * how links and default routes become a path, how a dump completes or fails by sequence number and
 * message type, that cut or corrupted input fails without reading past the buffer, and which
 * notifications can change the path.
 */
#include <gtest/gtest.h>
#include <linux/if.h>
#include <linux/if_addr.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/network/NetlinkPathReader.hpp"
#include "support/PathPrinter.hpp"

using namespace network;
using Progress = NetlinkPathReader::Progress;
using Status = NWPath::Status;
using T = NWInterfaceType;

namespace {

// Sequence number of the request under test; messages carrying any other number answer some other
// request and are expected to be skipped.
constexpr std::uint32_t kSequence = 7;
using Bytes = std::vector<std::byte>;

// Copies the value's bytes as they lie in memory, so headers appear in host byte order and with
// the struct's own layout, as netlink expects.
template <typename Value>
void append(Bytes& bytes, const Value& value) {
    const auto* raw = reinterpret_cast<const std::byte*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof value);
}

void pad(Bytes& bytes) {
    // Rounds the size up to a multiple of 4 with zero bytes: a size of 5 becomes 8, and 8 stays 8.
    bytes.resize((bytes.size() + 3) & ~std::size_t{3});
}

/// One rtattr with its payload, padded as the kernel pads it.
Bytes attribute(std::uint16_t type, const Bytes& payload) {
    Bytes bytes;
    rtattr header{};
    // rta_len counts the header and the payload but not the padding: the name "eth0" gives 4 + 5 =
    // 9, while the bytes grow to 12.
    header.rta_len = static_cast<std::uint16_t>(sizeof(rtattr) + payload.size());
    header.rta_type = type;
    append(bytes, header);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    pad(bytes);
    return bytes;
}

Bytes text(const std::string& value) {
    Bytes bytes;
    // Adds the terminating zero byte that interface names carry.
    for (const char c : value) bytes.push_back(static_cast<std::byte>(c));
    bytes.push_back(std::byte{0});
    return bytes;
}

template <typename Value>
Bytes value(const Value& v) {
    Bytes bytes;
    append(bytes, v);
    return bytes;
}

/// A family header followed by attributes.
template <typename Header>
Bytes body(const Header& header, const std::vector<Bytes>& attributes = {}) {
    Bytes bytes;
    append(bytes, header);
    pad(bytes);
    for (const auto& a : attributes) bytes.insert(bytes.end(), a.begin(), a.end());
    return bytes;
}

/// Datagrams as the kernel sends them: netlink messages back to back.
class Datagram {
public:
    Datagram& message(std::uint16_t type, const Bytes& payload, std::uint32_t sequence = kSequence,
                      std::uint16_t flags = NLM_F_MULTI) {
        nlmsghdr header{};
        // nlmsg_len likewise leaves out the trailing padding; the defaults make each message part
        // of a multipart dump answering kSequence.
        header.nlmsg_len = static_cast<std::uint32_t>(sizeof(nlmsghdr) + payload.size());
        header.nlmsg_type = type;
        header.nlmsg_flags = flags;
        header.nlmsg_seq = sequence;
        append(bytes_, header);
        bytes_.insert(bytes_.end(), payload.begin(), payload.end());
        pad(bytes_);
        return *this;
    }

    // The defaults describe an Ethernet-type link in operational state unknown with no flags set;
    // wireless adds an IFLA_WIRELESS attribute of 8 zero bytes.
    struct Link {
        int index = 0;
        std::string name{};
        unsigned flags = 0;
        std::uint8_t operationalState = IF_OPER_UNKNOWN;
        std::uint16_t hardwareType = ARPHRD_ETHER;
        bool wireless = false;
    };

    Datagram& link(const Link& l, std::uint32_t sequence = kSequence) {
        ifinfomsg info{};
        info.ifi_family = AF_UNSPEC;
        info.ifi_type = l.hardwareType;
        info.ifi_index = l.index;
        info.ifi_flags = l.flags;
        // Every link carries its name, an MTU of 1500 and its operational state, so the reader
        // also meets an attribute that no expectation depends on.
        std::vector<Bytes> attributes{attribute(IFLA_IFNAME, text(l.name)), attribute(IFLA_MTU, value(1500u)),
                                      attribute(IFLA_OPERSTATE, value(l.operationalState))};
        if (l.wireless) attributes.push_back(attribute(IFLA_WIRELESS, Bytes(8)));
        return message(RTM_NEWLINK, body(info, attributes), sequence);
    }

    struct Route {
        std::uint8_t family = AF_INET;
        int outputIndex = 0;
        // A destination length of 0 makes the route a default route; a non-zero one, such as 24,
        // makes it a subnet route.
        std::uint8_t destinationLength = 0;
        std::uint8_t type = RTN_UNICAST;
        std::uint8_t table = RT_TABLE_MAIN;
        // When set, this is written as an RTA_TABLE attribute in addition to the header's table
        // byte.
        std::optional<std::uint32_t> tableAttribute{};
        unsigned flags = 0;
        std::vector<std::pair<int, unsigned>> nextHops{};  // index, flags
    };

    static Bytes routeBody(const Route& r) {
        rtmsg route{};
        route.rtm_family = r.family;
        route.rtm_dst_len = r.destinationLength;
        route.rtm_table = r.table;
        route.rtm_protocol = RTPROT_BOOT;
        route.rtm_scope = RT_SCOPE_UNIVERSE;
        route.rtm_type = r.type;
        route.rtm_flags = r.flags;
        std::vector<Bytes> attributes;
        if (r.tableAttribute) attributes.push_back(attribute(RTA_TABLE, value(*r.tableAttribute)));
        attributes.push_back(attribute(RTA_PRIORITY, value(100u)));
        // An output index of 0 writes no RTA_OIF, leaving multipath routes to name their
        // interfaces only through their next hops.
        if (r.outputIndex != 0) attributes.push_back(attribute(RTA_OIF, value(r.outputIndex)));
        if (!r.nextHops.empty()) {
            Bytes hops;
            for (const auto& [index, flags] : r.nextHops) {
                const Bytes gateway = attribute(RTA_GATEWAY, value(std::uint32_t{0x0101a8c0}));
                rtnexthop hop{};
                // rtnh_len covers the next hop header and its nested gateway attribute; the hops,
                // concatenated, become the RTA_MULTIPATH payload.
                hop.rtnh_len = static_cast<unsigned short>(sizeof(rtnexthop) + gateway.size());
                hop.rtnh_flags = static_cast<unsigned char>(flags);
                hop.rtnh_ifindex = index;
                append(hops, hop);
                hops.insert(hops.end(), gateway.begin(), gateway.end());
            }
            attributes.push_back(attribute(RTA_MULTIPATH, hops));
        }
        return body(route, attributes);
    }

    Datagram& route(const Route& r, std::uint16_t type = RTM_NEWROUTE) { return message(type, routeBody(r)); }

    Datagram& address(std::uint16_t type, int index) {
        ifaddrmsg address{};
        address.ifa_family = AF_INET;
        address.ifa_prefixlen = 24;
        address.ifa_index = static_cast<std::uint32_t>(index);
        // Sequence 0 and no flags give it the shape of an unsolicited notification rather than
        // part of a dump.
        return message(type,
                       body(address, {attribute(IFA_ADDRESS, value(std::uint32_t{0x0201a8c0})),
                                      attribute(IFA_LABEL, text("eth0"))}),
                       0, 0);
    }

    // NLMSG_DONE ends a dump; it carries an int payload.
    Datagram& done(std::uint32_t sequence = kSequence) { return message(NLMSG_DONE, value(0), sequence); }

    Datagram& error(int code, std::uint32_t sequence = kSequence) {
        // An error code of 0 is an acknowledgement and a negative errno is a refusal, as the error
        // tests expect.
        nlmsgerr error{};
        error.error = code;
        return message(NLMSG_ERROR, value(error), sequence, 0);
    }

    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// Administratively up, running and with carrier: the flags the cases below give to the links they
// expect in the path.
constexpr unsigned up = IFF_UP | IFF_RUNNING | IFF_LOWER_UP;
const Datagram::Link loopbackLink{1, "lo", IFF_UP | IFF_LOOPBACK | IFF_LOWER_UP, IF_OPER_UNKNOWN,
                                  ARPHRD_LOOPBACK};

/// Reads a links dump and (when given) the two route dumps, as the live source does.
NWPath pathOf(const Datagram& links, const std::optional<Datagram>& routes,
              const std::map<std::string, InterfaceHints>& hints = {}) {
    // Each dump must come back complete. noteRouteTableRead is only called when routes are given,
    // which separates "no default route" from "route tables could not be read". Unknown names get
    // default InterfaceHints.
    NetlinkPathReader reader;
    EXPECT_EQ(reader.read(links.bytes(), kSequence), Progress::complete);
    if (routes) {
        EXPECT_EQ(reader.read(routes->bytes(), kSequence), Progress::complete);
        reader.noteRouteTableRead();
    }
    return reader.path([&hints](const std::string& name) {
        const auto found = hints.find(name);
        return found == hints.end() ? InterfaceHints{} : found->second;
    });
}

}  // namespace

TEST(NetlinkPathReader, ReadsLinksAndDefaultRoutesIntoAPath) {
    // In the second case, wwan0 holds the only default route (IPv6, length 0) and comes first,
    // since wlp2s0 has only a /24 route. An empty route list still counts as read, so the third
    // case is unsatisfied though its links are up, while the nullopt case is satisfied by eth0
    // alone. In the multipath case only the hop over index 4 is live, so eth2 leads, and eth0 and
    // eth1, up but without a counted route, follow.
    const struct Case {
        const char* what;
        std::vector<Datagram::Link> links;
        std::optional<std::vector<Datagram::Route>> routes;  // none: no route table could be read
        std::map<std::string, InterfaceHints> hints;
        NWPath expected;
    } cases[] = {
        {"wired link with an IPv4 default route; a down Wi-Fi link and loopback are not part of the path",
         {loopbackLink, {2, "eth0", up, IF_OPER_UP}, {3, "wlan0", IFF_UP, IF_OPER_DOWN}},
         std::vector<Datagram::Route>{{AF_INET, 2}, {AF_INET, 2, 24}},
         {{"wlan0", {true, "wlan"}}},
         NWPath(Status::satisfied, {{"eth0", T::wiredEthernet}})},
        {"cellular holding the IPv6 default route comes before Wi-Fi without one",
         {loopbackLink, {2, "wlp2s0", up, IF_OPER_UP}, {3, "wwan0", up, IF_OPER_UP, ARPHRD_NONE}},
         std::vector<Datagram::Route>{{AF_INET, 2, 24}, {AF_INET6, 3}},
         {{"wlp2s0", {false, "wlan"}}},
         NWPath(Status::satisfied, {{"wwan0", T::cellular}, {"wlp2s0", T::wifi}})},
        {"the kernel's wireless flag and a probe's wwan device type classify without names",
         {{4, "radio0", up, IF_OPER_UP, ARPHRD_ETHER, true}, {5, "modem", up, IF_OPER_UP, ARPHRD_NONE}},
         std::vector<Datagram::Route>{},
         {{"modem", {false, "wwan"}}},
         NWPath(Status::unsatisfied, {{"modem", T::cellular}, {"radio0", T::wifi}})},
        {"a tunnel in state unknown with a carrier is up; without carrier or administratively down it is not",
         {{6, "tun0", up, IF_OPER_UNKNOWN, ARPHRD_NONE},
          {7, "tun1", IFF_UP, IF_OPER_UNKNOWN, ARPHRD_NONE},
          {8, "eth1", IFF_LOWER_UP, IF_OPER_UP}},
         std::vector<Datagram::Route>{{AF_INET, 6}, {AF_INET, 7}, {AF_INET, 8}},
         {},
         NWPath(Status::satisfied, {{"tun0", T::other}})},
        {"default routes that do not count: another table (in the header or the table attribute), "
         "unreachable, a dead route, a route over a down link",
         {{2, "eth0", up, IF_OPER_UP}, {3, "eth1", IFF_UP, IF_OPER_DOWN}},
         std::vector<Datagram::Route>{{AF_INET, 2, 0, RTN_UNICAST, RT_TABLE_LOCAL},
                                      {AF_INET, 2, 0, RTN_UNICAST, RT_TABLE_COMPAT, 100u},
                                      {AF_INET6, 1, 0, RTN_UNREACHABLE},
                                      {AF_INET6, 2, 0, RTN_UNICAST, RT_TABLE_MAIN, {}, RTNH_F_DEAD},
                                      {AF_INET, 3}},
         {},
         NWPath(Status::unsatisfied, {{"eth0", T::wiredEthernet}})},
        {"the table attribute names the main table whatever the header says; multipath next hops count "
         "unless dead",
         {{2, "eth0", up, IF_OPER_UP}, {3, "eth1", up, IF_OPER_UP}, {4, "eth2", up, IF_OPER_UP}},
         std::vector<Datagram::Route>{
             {AF_INET, 0, 0, RTN_UNICAST, RT_TABLE_COMPAT, RT_TABLE_MAIN, 0, {{4, 0}, {3, RTNH_F_DEAD}}}},
         {},
         NWPath(Status::satisfied,
                {{"eth2", T::wiredEthernet}, {"eth0", T::wiredEthernet}, {"eth1", T::wiredEthernet}})},
        {"route tables that could not be read: any up link satisfies",
         {loopbackLink, {2, "eth0", up, IF_OPER_UP}},
         std::nullopt,
         {},
         NWPath(Status::satisfied, {{"eth0", T::wiredEthernet}})},
        {"only loopbackLink: offline",
         {loopbackLink},
         std::vector<Datagram::Route>{{AF_INET6, 1}},
         {},
         NWPath()},
    };
    // Each case becomes a links dump closed by done and, when routes are given, a routes dump
    // closed by done.
    for (const auto& c : cases) {
        Datagram links;
        for (const auto& link : c.links) links.link(link);
        links.done();
        std::optional<Datagram> routes;
        if (c.routes) {
            routes.emplace();
            for (const auto& route : *c.routes) routes->route(route);
            routes->done();
        }
        const NWPath path = pathOf(links, routes, c.hints);
        // Status is compared on its own first, so a mismatch names it before the whole path is
        // compared.
        EXPECT_EQ(toString(path.status()), toString(c.expected.status())) << c.what;
        EXPECT_EQ(path, c.expected) << c.what;
    }
}

TEST(NetlinkPathReader, ADumpEndsWithItsDoneMessageAndLaterMessagesOfALinkReplaceEarlierOnes) {
    NetlinkPathReader reader;
    // A dump spread over datagrams; a stray answer to another request in between is skipped.
    EXPECT_EQ(reader.read(Datagram().link({2, "eth0", up, IF_OPER_UP}).bytes(), kSequence),
              Progress::incomplete);
    // Both the link and the done carry kSequence + 1, so neither counts: eth1 never enters the
    // table and the dump stays open.
    EXPECT_EQ(
        reader.read(Datagram().link({3, "eth1", up, IF_OPER_UP}, kSequence + 1).done(kSequence + 1).bytes(),
                    kSequence),
        Progress::incomplete);
    // The second eth0 message replaces the first, so eth0 ends down; with no routes read, the
    // result is the default offline path.
    EXPECT_EQ(reader.read(Datagram().link({2, "eth0", IFF_UP, IF_OPER_DOWN}).done().bytes(), kSequence),
              Progress::complete);
    EXPECT_EQ(reader.path(), NWPath());
}

TEST(NetlinkPathReader, ErrorsAcknowledgementsAndInterruptedDumps) {
    const struct Case {
        const char* what;
        Datagram datagram;
        Progress expected;
    } cases[] = {
        {"an error answer: the request is refused", Datagram().error(-EOPNOTSUPP), Progress::refused},
        {"an acknowledgement is not an error", Datagram().error(0), Progress::incomplete},
        {"an error answering another request is not ours", Datagram().error(-EPERM, kSequence + 1),
         Progress::incomplete},
        {"an error message too short for its code", Datagram().message(NLMSG_ERROR, Bytes(2)),
         Progress::failed},
        {"the kernel's tables changed under the dump",
         Datagram().message(RTM_NEWLINK, body(ifinfomsg{}), kSequence, NLM_F_MULTI | NLM_F_DUMP_INTR),
         Progress::failed},
        {"messages were lost", Datagram().message(NLMSG_OVERRUN, {}), Progress::failed},
        {"a no-op and an unknown message type are skipped",
         Datagram().message(NLMSG_NOOP, {}).message(RTM_NEWNEIGH, Bytes(12)).done(), Progress::complete},
    };
    // Only the last datagram ends with done, so incomplete means the reader found nothing that
    // ends or breaks the dump; each case gets a fresh reader.
    for (const auto& c : cases) {
        NetlinkPathReader reader;
        EXPECT_EQ(reader.read(c.datagram.bytes(), kSequence), c.expected) << c.what;
    }
}

TEST(NetlinkPathReader, MalformedDatagramsFailWithoutReadingPastTheirEnd) {
    // Every cut of a good datagram, in a buffer of exactly its size, so that a read past it is caught.
    Datagram good;
    good.link({2, "eth0", up, IF_OPER_UP, ARPHRD_ETHER, true})
        .route({AF_INET, 0, 0, RTN_UNICAST, RT_TABLE_MAIN, RT_TABLE_MAIN, 0, {{2, 0}, {3, 0}}})
        .done();
    const Bytes& whole = good.bytes();
    // Every proper prefix, from empty up to one byte short, is tried. Since done is the last
    // message, no prefix may read as complete, and the notification check only has to return.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        NetlinkPathReader reader;
        EXPECT_NE(reader.read(cut, kSequence), Progress::complete) << size;
        (void)netlinkNotificationAffectsPath(cut);
    }

    const auto withLength = [](Bytes bytes, std::size_t offset, std::uint16_t length) {
        std::memcpy(bytes.data() + offset, &length, sizeof length);
        return bytes;
    };
    const Bytes link = Datagram().link({2, "eth0", up, IF_OPER_UP}).done().bytes();
    // The name attribute's rta_len sits right after the message and link headers (16 + 16 = 32
    // bytes); since rta_len is rtattr's first field, a 16-bit write there sets it.
    const std::size_t firstAttribute = sizeof(nlmsghdr) + sizeof(ifinfomsg);
    // The RTA_MULTIPATH payload comes after the route header, the priority attribute and its own header.
    const std::size_t multipath = sizeof(nlmsghdr) + sizeof(rtmsg) + 8 + sizeof(rtattr);
    const Bytes route =
        Datagram().route({AF_INET, 0, 0, RTN_UNICAST, RT_TABLE_MAIN, {}, 0, {{2, 0}}}).bytes();
    // nlmsg_len is the header's first field: 0xffffffff runs past the datagram, and 4 is shorter
    // than the 16-byte header.
    std::uint32_t huge = 0xffffffff;
    Bytes hugeMessage = link;
    std::memcpy(hugeMessage.data(), &huge, sizeof huge);
    std::uint32_t tiny = 4;
    Bytes tinyMessage = link;
    std::memcpy(tinyMessage.data(), &tiny, sizeof tiny);
    Bytes trailing = link;
    // Drops the done message (a 16-byte header plus a 4-byte payload) and puts back 3 of its
    // bytes, too few for any header.
    trailing.resize(trailing.size() - sizeof(nlmsghdr) - 4 + 3);  // 3 bytes of the done message left

    const struct Case {
        const char* what;
        Bytes datagram;
    } cases[] = {
        {"a message longer than the datagram", hugeMessage},
        {"a message shorter than its header", tinyMessage},
        {"an attribute of length zero", withLength(link, firstAttribute, 0)},
        {"an attribute longer than its message", withLength(link, firstAttribute, 0x7ff0)},
        {"a link message without room for its family header",
         Datagram().message(RTM_NEWLINK, Bytes(8)).bytes()},
        {"a route message without room for its family header",
         Datagram().message(RTM_NEWROUTE, Bytes(8)).bytes()},
        {"a next hop of length zero", withLength(route, multipath, 0)},
        {"a next hop longer than its attribute", withLength(route, multipath, 200)},
        {"bytes left over after the last message", trailing},
    };
    for (const auto& c : cases) {
        NetlinkPathReader reader;
        // Each must fail outright, and the notification check must count it as affecting the path.
        EXPECT_EQ(reader.read(c.datagram, kSequence), Progress::failed) << c.what;
        EXPECT_TRUE(netlinkNotificationAffectsPath(c.datagram)) << c.what;
    }

    // Random bytes behind a plausible header: whatever happens, it ends and stays inside the buffer.
    std::mt19937 random(34);
    // The generator is seeded, so every run sees the same 2000 rounds of 0 to 95 random bytes,
    // each tried as a link message body and as a route message body; the results are discarded.
    for (int round = 0; round < 2000; ++round) {
        Bytes noise(static_cast<std::size_t>(random() % 96));
        for (auto& b : noise) b = static_cast<std::byte>(random());
        for (const std::uint16_t type : {RTM_NEWLINK, RTM_NEWROUTE}) {
            const Bytes datagram = Datagram().message(type, noise).bytes();
            NetlinkPathReader reader;
            (void)reader.read(datagram, kSequence);
            (void)reader.path([](const std::string&) { return InterfaceHints{}; });
            (void)netlinkNotificationAffectsPath(datagram);
        }
    }
}

TEST(NetlinkPathReader, NotificationsThatCanChangeThePath) {
    const struct Case {
        const char* what;
        Datagram datagram;
        bool affects;
    } cases[] = {
        {"a link changed state", Datagram().link({2, "eth0", IFF_UP, IF_OPER_DOWN}, 0), true},
        {"a link went away", Datagram().message(RTM_DELLINK, body(ifinfomsg{}), 0), true},
        {"a wireless extension event (a scan finished)",
         Datagram().link({3, "wlan0", up, IF_OPER_UP, ARPHRD_ETHER, true}, 0), false},
        {"an address was added", Datagram().address(RTM_NEWADDR, 2), true},
        {"an address was removed (its routes go without notice)", Datagram().address(RTM_DELADDR, 2), true},
        {"a default route was added", Datagram().route({AF_INET6, 2}), true},
        {"a default route was removed", Datagram().route({AF_INET, 2}, RTM_DELROUTE), true},
        {"a subnet route", Datagram().route({AF_INET, 2, 24}), false},
        {"a default route of the local table", Datagram().route({AF_INET, 2, 0, RTN_UNICAST, RT_TABLE_LOCAL}),
         false},
        {"a neighbour entry", Datagram().message(RTM_NEWNEIGH, Bytes(12), 0), false},
        {"a subnet route, then a link change in the same datagram",
         Datagram().route({AF_INET, 2, 24}).link({2, "eth0", up, IF_OPER_UP}, 0), true},
        {"an empty datagram", Datagram(), false},
    };
    // A datagram affects the path if any of its messages does: the subnet route alone does not,
    // but the link change after it does. A link message carrying IFLA_WIRELESS is expected not to
    // affect it though it is RTM_NEWLINK, and an empty datagram has nothing that could.
    for (const auto& c : cases) {
        EXPECT_EQ(netlinkNotificationAffectsPath(c.datagram.bytes()), c.affects) << c.what;
    }
}
