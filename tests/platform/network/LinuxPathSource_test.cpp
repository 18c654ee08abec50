#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/concurrency/Clock.hpp"
#include "platform/network/LinuxPathSource.hpp"
#include "support/Wait.hpp"

using namespace network;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* routeHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
const std::string noIPv6Default = std::string(32, '0') + " 00 " + std::string(32, '0') + " 00 " +
                                  std::string(32, '0') + " ffffffff 00000001 00000000 00200200       lo\n";

// A fake /sys/class/net and /proc/net in a temporary folder.
class FakeHost {
public:
    FakeHost() {
        std::string pattern = (fs::temp_directory_path() / "tvm-path-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        fs::create_directories(root_ / "net");
        fs::create_directories(root_ / "proc");
    }
    ~FakeHost() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    struct Interface {
        std::string name;
        std::string type;       // ARPHRD number
        std::string operstate;  // up, down, unknown, dormant
        std::string carrier;    // empty: no carrier file
        std::string devtype;    // empty: none in uevent
        bool wireless = false;
    };

    void add(const Interface& i) {
        const fs::path dir = root_ / "net" / i.name;
        fs::create_directories(dir);
        write(dir / "type", i.type + "\n");
        write(dir / "operstate", i.operstate + "\n");
        if (!i.carrier.empty()) write(dir / "carrier", i.carrier + "\n");
        write(dir / "uevent",
              "INTERFACE=" + i.name + "\n" + (i.devtype.empty() ? "" : "DEVTYPE=" + i.devtype + "\n"));
        if (i.wireless) fs::create_directories(dir / "wireless");
    }
    void setOperstate(const std::string& name, const std::string& state) {
        write(root_ / "net" / name / "operstate", state + "\n");
    }
    void route(const std::string& text) { write(root_ / "proc" / "route", text); }
    void ipv6Route(const std::string& text) { write(root_ / "proc" / "ipv6_route", text); }

    LinuxPathSource::Options options() const {
        LinuxPathSource::Options o;
        o.interfacesDirectory = root_ / "net";
        o.procNetDirectory = root_ / "proc";
        return o;
    }

private:
    static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    fs::path root_;
};

std::string ipv4Default(const std::string& iface) {
    return iface + "\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n";
}
std::string ipv4Subnet(const std::string& iface) {
    return iface + "\t0001A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n";
}
std::string ipv6Default(const std::string& iface) {
    return std::string(32, '0') + " 00 " + std::string(32, '0') + " 00 fe800000000000000000000000000001 " +
           "00000400 00000001 00000000 00000003 " + iface + "\n";
}

const FakeHost::Interface loopback{"lo", "772", "unknown", "1", "", false};

}  // namespace

TEST(LinuxPathSource, ClassifiesInterfacesAndDecidesSatisfactionFromDefaultRoutes) {
    using Status = NWPath::Status;
    using T = NWInterfaceType;
    const struct Case {
        const char* what;
        std::vector<FakeHost::Interface> interfaces;
        std::optional<std::string> route;
        std::optional<std::string> ipv6Route;
        NWPath expected;
    } cases[] = {
        {"Wi-Fi with a default route; a down Ethernet and loopback are not part of the path",
         {loopback, {"wlan0", "1", "up", "1", "wlan", true}, {"eth0", "1", "down", "", "", false}},
         std::string(routeHeader) + ipv4Default("wlan0") + ipv4Subnet("wlan0"),
         noIPv6Default,
         NWPath(Status::satisfied, {{"wlan0", T::wifi}})},
        {"cellular holding the IPv6 default route comes before a wired link without one",
         {loopback, {"eth0", "1", "up", "1", "", false}, {"wwan0", "65534", "up", "1", "wwan", false}},
         std::string(routeHeader) + ipv4Subnet("eth0"),
         ipv6Default("wwan0") + noIPv6Default,
         NWPath(Status::satisfied, {{"wwan0", T::cellular}, {"eth0", T::wiredEthernet}})},
        {"an up link without any default route is unsatisfied but still names its kind",
         {loopback, {"enp3s0", "1", "up", "1", "", false}},
         std::string(routeHeader) + ipv4Subnet("enp3s0"),
         noIPv6Default,
         NWPath(Status::unsatisfied, {{"enp3s0", T::wiredEthernet}})},
        {"a tunnel in state unknown with a carrier is up; unreadable route tables fall back to 'any link up'",
         {loopback, {"tun0", "65534", "unknown", "1", "", false}},
         std::nullopt,
         std::nullopt,
         NWPath(Status::satisfied, {{"tun0", T::other}})},
        {"only loopback, a dormant Wi-Fi link and a reject route on lo: offline",
         {loopback, {"wlp2s0", "1", "dormant", "0", "wlan", true}},
         std::string(routeHeader),
         noIPv6Default,
         NWPath(Status::unsatisfied, {})},
        {"garbage route tables are skipped line by line",
         {{"eth0", "1", "up", "1", "", false}},
         std::string("garbage\n\n00000000 zz\neth0 00000000 0 zz 0 0 0 00000000\n") + ipv4Default("eth0"),
         std::string("short line\n"),
         NWPath(Status::satisfied, {{"eth0", T::wiredEthernet}})},
        {"a route table too large to be one is treated as unreadable",
         {{"eth0", "1", "up", "1", "", false}},
         std::string(routeHeader) + std::string(LinuxPathSource::maximumRouteTableBytes, ' '),
         std::nullopt,
         NWPath(Status::satisfied, {{"eth0", T::wiredEthernet}})},
    };
    for (const auto& c : cases) {
        FakeHost host;
        for (const auto& i : c.interfaces) host.add(i);
        if (c.route) host.route(*c.route);
        if (c.ipv6Route) host.ipv6Route(*c.ipv6Route);
        const NWPath path = LinuxPathSource(host.options()).currentPath();
        EXPECT_EQ(toString(path.status()), toString(c.expected.status())) << c.what;
        EXPECT_EQ(path, c.expected) << c.what;
    }
}

TEST(LinuxPathSource, AMissingInterfaceFolderGivesAnOfflinePath) {
    LinuxPathSource::Options options;
    options.interfacesDirectory = "/nonexistent/tvm/net";
    options.procNetDirectory = "/nonexistent/tvm/proc";
    EXPECT_EQ(LinuxPathSource(options).currentPath(), NWPath());
}

TEST(LinuxPathSource, PollingReportsOnlyChangesAndStopsWhenCancelled) {
    FakeHost host;
    host.add(loopback);
    host.add({"eth0", "1", "up", "1", "", false});
    host.route(std::string(routeHeader) + ipv4Default("eth0"));
    auto clock = std::make_shared<concurrency::ManualClock>();
    auto options = host.options();
    options.clock = clock;
    options.pollInterval = 1s;
    LinuxPathSource source(options);

    struct Seen {
        std::mutex mutex;
        std::vector<NWPath> paths;
        std::size_t size() {
            std::lock_guard lock(mutex);
            return paths.size();
        }
    };
    auto seen = std::make_shared<Seen>();
    auto observation = source.observe([seen](const NWPath& path) {
        std::lock_guard lock(seen->mutex);
        seen->paths.push_back(path);
    });
    const auto polled = [&] { return clock->sleeperCount() == 1; };  // one poll done, the next one waiting
    ASSERT_TRUE(tvmtest::waitUntil([&] { return seen->size() == 1 && polled(); }, 5s));

    clock->advance(1s);  // nothing changed: nothing reported
    ASSERT_TRUE(tvmtest::waitUntil(polled, 5s));
    EXPECT_EQ(seen->size(), 1u);

    host.setOperstate("eth0", "down");
    clock->advance(1s);
    ASSERT_TRUE(tvmtest::waitUntil([&] { return seen->size() == 2 && polled(); }, 5s));
    {
        std::lock_guard lock(seen->mutex);
        EXPECT_EQ(seen->paths[0],
                  NWPath(NWPath::Status::satisfied, {{"eth0", NWInterfaceType::wiredEthernet}}));
        EXPECT_EQ(seen->paths[1], NWPath());
    }

    observation.cancel();
    ASSERT_TRUE(tvmtest::waitUntil([&] { return clock->sleeperCount() == 0; }, 5s));
    host.setOperstate("eth0", "up");
    clock->advance(10s);
    EXPECT_EQ(seen->size(), 2u);
}
