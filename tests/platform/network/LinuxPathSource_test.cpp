/*
 * Tests how the Linux network path source builds a path, a status plus an ordered list of
 * interfaces and their kinds. When route netlink sockets are refused, the path comes from a fake
 * sysfs and procfs tree that FakeHost builds and points the source at through its options. Where
 * the kernel allows netlink, further tests compare the live path with a sysfs read, check that
 * cancelling an observation closes its sockets, watch a temporary link come up and go, and count
 * thread wake-ups while a monitor sits idle. Observations report on other threads, so the shared
 * Seen collects the paths they report under a lock.
 */
#include <gtest/gtest.h>
#include <linux/rtnetlink.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/network/LinuxPathSource.hpp"
#include "platform/network/NWPathMonitor.hpp"
#include "platform/oslog/LogSink.hpp"
#include "support/PathPrinter.hpp"
#include "support/Wait.hpp"

using namespace network;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The header line of the IPv4 route table; the cases expect it to be skipped as a route.
constexpr const char* routeHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// An IPv6 route table line for lo whose destination and prefix fields are all zeros; the cases
// expect the source not to count it as a default route.
const std::string noIPv6Default = std::string(32, '0') + " 00 " + std::string(32, '0') + " 00 " +
                                  std::string(32, '0') + " ffffffff 00000001 00000000 00200200       lo\n";

// A fake /sys/class/net and /proc/net in a temporary folder.
class FakeHost {
public:
    // mkdtemp names the root; "net" stands for the interfaces folder and "proc" for the route
    // table folder.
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

    // Writes one interface as sysfs shows it: type, operstate and uevent always, a carrier file
    // only when a value is given, a DEVTYPE line only when one is set, and a wireless subfolder
    // for wireless links.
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

    /// Options for a host where the kernel refuses route netlink sockets, so sysfs and procfs are read.
    LinuxPathSource::Options options() const {
        LinuxPathSource::Options o;
        o.interfacesDirectory = root_ / "net";
        o.procNetDirectory = root_ / "proc";
        o.openSocket = refuseNetlink;
        return o;
    }

    // Fails with EAFNOSUPPORT, as a kernel without route netlink does.
    static int refuseNetlink(std::uint32_t) {
        errno = EAFNOSUPPORT;
        return -1;
    }

private:
    static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    fs::path root_;
};

std::string ipv4Default(const std::string& iface) {
    // An IPv4 route line with an all-zero destination and mask, which the cases read as a default
    // route through iface.
    return iface + "\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n";
}
std::string ipv4Subnet(const std::string& iface) {
    // A route line with a nonzero destination and mask, which the cases do not read as a default
    // route.
    return iface + "\t0001A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n";
}
std::string ipv6Default(const std::string& iface) {
    // An IPv6 route line with an all-zero destination and a zero prefix length through a gateway,
    // which the cases read as a default route.
    return std::string(32, '0') + " 00 " + std::string(32, '0') + " 00 fe800000000000000000000000000001 " +
           "00000400 00000001 00000000 00000003 " + iface + "\n";
}

const FakeHost::Interface loopback{"lo", "772", "unknown", "1", "", false};

}  // namespace

TEST(LinuxPathSource, WithoutNetlinkSysfsAndTheRouteTablesGiveThePath) {
    using Status = NWPath::Status;
    using T = NWInterfaceType;
    // Each case gives the links, the two route tables (nullopt leaves a file absent) and the
    // expected path, whose interface order is part of the comparison.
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
        // currentPath reads the fake tree at once, without observing.
        const NWPath path = LinuxPathSource(host.options()).currentPath();
        // The statuses are compared as text first, so that a wrong status shows by name before the
        // whole path is compared.
        EXPECT_EQ(toString(path.status()), toString(c.expected.status())) << c.what;
        EXPECT_EQ(path, c.expected) << c.what;
    }
}

TEST(LinuxPathSource, AMissingInterfaceFolderGivesAnOfflinePath) {
    LinuxPathSource::Options options;
    options.openSocket = FakeHost::refuseNetlink;
    options.interfacesDirectory = "/nonexistent/tvm/net";
    options.procNetDirectory = "/nonexistent/tvm/proc";
    // With neither folder present, the result equals a default-built path, the offline one.
    EXPECT_EQ(LinuxPathSource(options).currentPath(), NWPath());
}

namespace {

// What a receiver saw; shared, because a call may come on a pool thread after the test's frame is gone.
struct Seen {
    std::mutex mutex;
    std::vector<NWPath> paths;

    void add(const NWPath& path) {
        std::lock_guard lock(mutex);
        paths.push_back(path);
    }
    std::size_t size() {
        std::lock_guard lock(mutex);
        return paths.size();
    }
    std::optional<NWPath> latest() {
        std::lock_guard lock(mutex);
        return paths.empty() ? std::nullopt : std::optional<NWPath>(paths.back());
    }
};

// Opens and at once closes a route socket, to learn whether the kernel allows one here.
bool netlinkAvailable() {
    const int descriptor = LinuxPathSource::openRouteSocket(RTMGRP_LINK);
    if (descriptor < 0) return false;
    ::close(descriptor);
    return true;
}

// Whether /sys/class/net shows this process's network namespace (sysfs shows the one it was mounted
// in, which differs after `unshare -n` without a new mount): /proc/net/dev always shows ours.
bool sysfsShowsOurNetworkNamespace() {
    std::set<std::string> fromSysfs;
    std::error_code error;
    for (fs::directory_iterator entries("/sys/class/net", error), end; !error && entries != end;
         entries.increment(error)) {
        fromSysfs.insert(entries->path().filename().string());
    }
    std::set<std::string> fromProc;
    std::ifstream devices("/proc/net/dev");
    for (std::string line; std::getline(devices, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        // /proc/net/dev pads interface names with leading spaces, which are stripped before the
        // colon.
        const auto first = line.find_first_not_of(' ');
        fromProc.insert(line.substr(first, colon - first));
    }
    return !fromProc.empty() && fromProc == fromSysfs;
}

// True only when a path is present and lists an interface of that name.
bool names(const std::optional<NWPath>& path, const std::string& name) {
    if (!path) return false;
    for (const auto& i : path->availableInterfaces())
        if (i.name == name) return true;
    return false;
}

// What /proc says a descriptor is ("socket:[inode]"), or nothing once it is closed.
std::optional<std::string> descriptorTarget(int descriptor) {
    std::error_code error;
    auto target = fs::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error);
    if (error) return std::nullopt;
    return target.string();
}

// A virtual link of this test's own, deleted again at the end. Dummy links need the dummy driver;
// where it is missing, an intermediate functional block (ifb) link does as well: neither carries traffic.
class TemporaryLink {
public:
    // The pid keeps names of parallel runs apart, and the modulo keeps the name short. A link left
    // by a killed run is deleted first; dummy is tried before ifb, and null comes back when
    // neither can be added.
    static std::unique_ptr<TemporaryLink> create() {
        const std::string name = "tvmnl" + std::to_string(::getpid() % 100000);
        run("ip link del " + name);  // left over by an earlier run that was killed
        for (const char* type : {"dummy", "ifb"}) {
            if (run("ip link add " + name + " type " + type))
                return std::unique_ptr<TemporaryLink>(new TemporaryLink(name));
        }
        return nullptr;
    }
    ~TemporaryLink() {
        // Deletes the link unless remove() has already succeeded.
        if (!removed_) run("ip link del " + name_);
    }

    const std::string& name() const { return name_; }
    bool setUp() { return run("ip link set " + name_ + " up"); }
    bool remove() {
        removed_ = run("ip link del " + name_);
        return removed_;
    }

private:
    explicit TemporaryLink(std::string name) : name_(std::move(name)) {}
    static bool run(const std::string& command) {
        // Output is discarded; success means the command exited with status 0.
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }

    std::string name_;
    bool removed_ = false;
};

}  // namespace

TEST(LinuxPathSource, WithoutNetlinkThePathIsReadOnceAndANoticeSaysSo) {
    FakeHost host;
    host.add({"eth0", "1", "up", "1", "", false});
    host.route(std::string(routeHeader) + ipv4Default("eth0"));
    auto sink = std::make_shared<oslog::CapturingLogSink>();
    oslog::ScopedLogSink scoped(sink);
    auto options = host.options();
    auto opened = std::make_shared<std::atomic<int>>(0);
    // The notification socket opens; the request socket is refused. The first must not leak.
    auto firstDescriptor = std::make_shared<std::atomic<int>>(-1);
    // The first call opens a real socket and records it; every later call fails with EPERM. When
    // the first open itself fails, the source sees only refusals.
    options.openSocket = [opened, firstDescriptor](std::uint32_t groups) {
        if (++*opened == 1) {
            const int descriptor = LinuxPathSource::openRouteSocket(groups);
            if (descriptor >= 0) {
                *firstDescriptor = descriptor;
                return descriptor;
            }
        }
        errno = EPERM;
        return -1;
    };
    LinuxPathSource source(options);
    auto seen = std::make_shared<Seen>();
    auto observation = source.observe([seen](const NWPath& path) { seen->add(path); });
    ASSERT_TRUE(tvmtest::waitUntil([&] { return seen->size() == 1; }, 5s));
    EXPECT_EQ(seen->latest(), NWPath(NWPath::Status::satisfied, {{"eth0", NWInterfaceType::wiredEthernet}}));
    const auto notices = sink->messages("network");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("route netlink is unavailable"), std::string::npos) << notices[0];
    // Closed means the descriptor is gone or now names something other than a socket.
    if (*firstDescriptor >= 0) {
        const auto target = descriptorTarget(*firstDescriptor);
        EXPECT_TRUE(!target || !target->starts_with("socket:")) << "the opened socket was not closed";
    }

    // Nothing is retried: no second attempt, no further report, even after a change.
    host.setOperstate("eth0", "down");
    std::this_thread::sleep_for(300ms);
    // Without retries the source opens at most twice, the notification socket and the refused
    // request socket, or once when the first open already failed.
    EXPECT_EQ(opened->load(), *firstDescriptor >= 0 ? 2 : 1);
    EXPECT_EQ(seen->size(), 1u);

    // A later observation (each start-up run starts one) reads the path again, without a second notice.
    auto again = std::make_shared<Seen>();
    auto second = source.observe([again](const NWPath& path) { again->add(path); });
    ASSERT_TRUE(tvmtest::waitUntil([&] { return again->size() == 1; }, 5s));
    EXPECT_EQ(again->latest(), NWPath());
    EXPECT_EQ(sink->messages("network").size(), 1u);
}

TEST(LinuxPathSource, ReadsTheKernelsStateAsSysfsAndTheRouteTablesShowIt) {
    if (!netlinkAvailable()) GTEST_SKIP() << "the kernel refuses route netlink sockets here";
    // The machine's links may change while this runs (another test adds one for a moment), so each
    // comparison is read again until it settles.
    LinuxPathSource kernel;
    auto seen = std::make_shared<Seen>();
    auto observation = kernel.observe([seen](const NWPath& path) { seen->add(path); });
    ASSERT_TRUE(tvmtest::waitUntil([&] { return seen->size() >= 1; }, 5s));
    // The observed path must come to match a direct read; both are read again until the machine's
    // links settle.
    EXPECT_TRUE(tvmtest::waitUntil([&] { return seen->latest() == kernel.currentPath(); }, 5s))
        << testing::PrintToString(seen->latest()) << " observed, "
        << testing::PrintToString(kernel.currentPath());

    // Comparing against sysfs only makes sense when sysfs shows this namespace.
    if (!sysfsShowsOurNetworkNamespace()) GTEST_SKIP() << "/sys/class/net shows another network namespace";
    LinuxPathSource::Options sysfsOnly;
    sysfsOnly.openSocket = FakeHost::refuseNetlink;
    // A second source whose netlink is refused reads sysfs and procfs, and it must reach the same
    // path as netlink.
    EXPECT_TRUE(tvmtest::waitUntil(
        [&] { return kernel.currentPath() == LinuxPathSource(sysfsOnly).currentPath(); }, 5s))
        << testing::PrintToString(kernel.currentPath()) << " from netlink, "
        << testing::PrintToString(LinuxPathSource(sysfsOnly).currentPath()) << " from sysfs";
}

TEST(LinuxPathSource, CancellingTheObservationClosesItsSockets) {
    if (!netlinkAvailable()) GTEST_SKIP() << "the kernel refuses route netlink sockets here";
    struct Opened {
        std::mutex mutex;
        std::vector<std::pair<int, std::string>> sockets;
    };
    auto opened = std::make_shared<Opened>();
    LinuxPathSource::Options options;
    // Records each socket together with its /proc target at opening, so that a closed number
    // reused for another socket is not mistaken for the same one.
    options.openSocket = [opened](std::uint32_t groups) {
        const int descriptor = LinuxPathSource::openRouteSocket(groups);
        if (descriptor >= 0) {
            std::lock_guard lock(opened->mutex);
            opened->sockets.emplace_back(descriptor, descriptorTarget(descriptor).value_or(""));
        }
        return descriptor;
    };
    LinuxPathSource source(options);
    auto seen = std::make_shared<Seen>();
    auto observation = source.observe([seen](const NWPath& path) { seen->add(path); });
    ASSERT_TRUE(tvmtest::waitUntil([&] { return seen->size() == 1; }, 5s));
    const auto stillOpen = [opened] {
        std::lock_guard lock(opened->mutex);
        std::size_t count = 0;
        for (const auto& [descriptor, target] : opened->sockets)
            count += descriptorTarget(descriptor) == target;
        return count;
    };
    // An active observation holds two sockets open.
    EXPECT_EQ(stillOpen(), 2u);
    observation.cancel();
    EXPECT_TRUE(tvmtest::waitUntil([&] { return stillOpen() == 0; }, 5s));
}

TEST(LinuxPathSource, SeesALinkComeUpAndGoWithinASecond) {
    if (!netlinkAvailable()) GTEST_SKIP() << "the kernel refuses route netlink sockets here";
    auto link = TemporaryLink::create();
    if (!link)
        GTEST_SKIP() << "cannot add a link here (needs CAP_NET_ADMIN, `ip` and the dummy or ifb driver)";

    LinuxPathSource source;
    auto seen = std::make_shared<Seen>();
    auto observation = source.observe([seen](const NWPath& path) { seen->add(path); });
    ASSERT_TRUE(tvmtest::waitUntil([&] { return seen->size() >= 1; }, 5s));
    // A new link starts down, so it must not appear until it is set up.
    EXPECT_FALSE(names(seen->latest(), link->name())) << "a link that is down is not part of the path";

    ASSERT_TRUE(link->setUp());
    // Up and down must each be seen within a second, which rules out a slow poll.
    EXPECT_TRUE(tvmtest::waitUntil([&] { return names(seen->latest(), link->name()); }, 1s))
        << "the link coming up was not seen within a second";
    ASSERT_TRUE(link->remove());
    EXPECT_TRUE(tvmtest::waitUntil([&] { return !names(seen->latest(), link->name()); }, 1s))
        << "the link going away was not seen within a second";
}

TEST(LinuxPathSource, AStartedMonitorLeavesAnIdleHostAsleep) {
    // The host's own monitor, its handler on the main loop, the loop run as a host runs it.
    auto& loop = concurrency::MainLoop::shared();
    auto handled = std::make_shared<std::atomic<int>>(0);
    NWPathMonitor monitor;
    monitor.setPathUpdateHandler([handled](const NWPath&) { ++*handled; });
    monitor.start(loop.executor());
    // Runs the loop until the handler has received the first path, then lets 100 ms of start-up
    // work drain.
    ASSERT_TRUE(loop.runUntil([&] { return *handled >= 1; }, 5s));
    loop.runUntil([] { return false; }, 100ms);

    // A window can catch a real change of the machine's network; one quiet window of three shows that
    // nothing of ours wakes up on its own (a 2 s poll would wake every window).
    std::string windows;
    bool quiet = false;
    // Up to three 2.5 s windows, each ended by a thread that stops the loop; one quiet window is
    // enough.
    for (int attempt = 0; attempt < 3 && !quiet; ++attempt) {
        const auto before = tvmtest::threadWakeUps();
        std::thread stopper([&loop] {
            std::this_thread::sleep_for(2500ms);
            loop.stop();
        });
        loop.run();
        const auto after = tvmtest::threadWakeUps();
        stopper.join();
        ASSERT_TRUE(before && after);
        // The main thread's id equals the process id on Linux, which is how its wake-ups are
        // picked out.
        const long main = tvmtest::wakeUpsBetween(
            *before, *after, [](int id, const std::string&) { return id == ::getpid(); });
        const long pool = tvmtest::wakeUpsBetween(*before, *after, [](int, const std::string& name) {
            return name == concurrency::GlobalExecutor::threadName;
        });
        windows += " [main " + std::to_string(main) + ", pool " + std::to_string(pool) + "]";
        // The main thread waits for the whole window and is woken by the stop (the loop's lock, handed
        // over with the stop, can add a wait or two).
        quiet = pool == 0 && main <= 3;
    }
    EXPECT_TRUE(quiet) << "wake-ups in 2.5 s windows:" << windows;
    // Cancels the monitor once the windows are measured.
    monitor.cancel();
}
