#include "platform/network/LinuxPathSource.hpp"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Task.hpp"

namespace network {

namespace {

constexpr int arphrdEther = 1;
constexpr int arphrdLoopback = 772;
constexpr unsigned long routeUp = 0x0001;      // RTF_UP
constexpr unsigned long routeReject = 0x0200;  // RTF_REJECT

/// The file's text when it is readable and not longer than `limit` bytes.
std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    char buffer[16 * 1024];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > limit) return std::nullopt;
    }
    if (in.bad()) return std::nullopt;
    return text;
}

/// A small attribute file (sysfs values are one short line), without surrounding white space.
std::optional<std::string> readAttribute(const std::filesystem::path& path) {
    auto text = readFile(path, 4096);
    if (!text) return std::nullopt;
    const auto first = text->find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    const auto last = text->find_last_not_of(" \t\r\n");
    return text->substr(first, last - first + 1);
}

std::optional<unsigned long> parseHex(const std::string& text) {
    if (text.empty() || text.size() > 16) return std::nullopt;
    unsigned long value = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value * 16 + static_cast<unsigned long>(digit);
    }
    return value;
}

std::vector<std::string> fields(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> result;
    for (std::string field; in >> field && result.size() < 32;) result.push_back(std::move(field));
    return result;
}

std::optional<std::string> devType(const std::filesystem::path& directory) {
    const auto uevent = readAttribute(directory / "uevent");
    if (!uevent) return std::nullopt;
    std::istringstream in(*uevent);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("DEVTYPE=")) return line.substr(8);
    }
    return std::nullopt;
}

}  // namespace

struct LinuxPathSource::Reader {
    std::filesystem::path interfacesDirectory;
    std::filesystem::path procNetDirectory;

    /// Interfaces holding a default route; none when no route table could be read.
    std::optional<std::set<std::string>> defaultRouteInterfaces() const {
        std::optional<std::set<std::string>> result;
        if (auto table = readFile(procNetDirectory / "route", maximumRouteTableBytes)) {
            result.emplace();
            std::istringstream in(*table);
            std::string line;
            std::getline(in, line);  // column titles
            while (std::getline(in, line)) {
                // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
                const auto f = fields(line);
                if (f.size() < 8) continue;
                const auto flags = parseHex(f[3]);
                if (f[1] == "00000000" && f[7] == "00000000" && flags && (*flags & routeUp))
                    result->insert(f[0]);
            }
        }
        if (auto table = readFile(procNetDirectory / "ipv6_route", maximumRouteTableBytes)) {
            if (!result) result.emplace();
            std::istringstream in(*table);
            for (std::string line; std::getline(in, line);) {
                // destination prefix-length source prefix-length next-hop metric refcount use flags iface
                const auto f = fields(line);
                if (f.size() < 10) continue;
                const auto flags = parseHex(f[8]);
                if (f[0] == std::string(32, '0') && f[1] == "00" && flags && (*flags & routeUp) &&
                    !(*flags & routeReject) && f[9] != "lo") {
                    result->insert(f[9]);
                }
            }
        }
        return result;
    }

    NWPath read() const {
        struct Found {
            NWInterface interface;
            bool hasDefaultRoute = false;
        };
        const auto routes = defaultRouteInterfaces();
        std::vector<Found> up;
        std::error_code error;
        std::filesystem::directory_iterator entries(interfacesDirectory, error);
        std::size_t seen = 0;
        for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
            if (++seen > maximumInterfaces) break;
            const std::filesystem::path directory = entries->path();
            const std::string name = directory.filename().string();
            const auto typeText = readAttribute(directory / "type");
            const int hardwareType =
                typeText && !typeText->empty() && typeText->size() < 8 &&
                        std::ranges::all_of(*typeText, [](char c) { return c >= '0' && c <= '9'; })
                    ? std::stoi(*typeText)
                    : -1;
            if (hardwareType == arphrdLoopback) continue;
            const auto state = readAttribute(directory / "operstate");
            const auto carrier = readAttribute(directory / "carrier");
            const bool isUp = state == "up" || (state == "unknown" && carrier == "1");
            if (!isUp) continue;

            const auto kind = devType(directory);
            NWInterfaceType type = NWInterfaceType::other;
            std::error_code ignored;  // unreadable counts as absent
            if (std::filesystem::exists(directory / "wireless", ignored) ||
                std::filesystem::exists(directory / "phy80211", ignored) || kind == "wlan") {
                type = NWInterfaceType::wifi;
            } else if (kind == "wwan" || name.starts_with("wwan")) {
                type = NWInterfaceType::cellular;
            } else if (hardwareType == arphrdEther) {
                type = NWInterfaceType::wiredEthernet;
            }
            up.push_back(Found{NWInterface{name, type}, routes && routes->contains(name)});
        }
        std::ranges::sort(up, [](const Found& a, const Found& b) {
            if (a.hasDefaultRoute != b.hasDefaultRoute) return a.hasDefaultRoute;
            return a.interface.name < b.interface.name;
        });
        const bool satisfied =
            routes ? std::ranges::any_of(up, [](const Found& f) { return f.hasDefaultRoute; }) : !up.empty();
        std::vector<NWInterface> interfaces;
        interfaces.reserve(up.size());
        for (auto& found : up) interfaces.push_back(std::move(found.interface));
        return NWPath(satisfied ? NWPath::Status::satisfied : NWPath::Status::unsatisfied,
                      std::move(interfaces));
    }
};

LinuxPathSource::LinuxPathSource() : LinuxPathSource(Options{}) {}

LinuxPathSource::LinuxPathSource(Options options)
    : reader_(std::make_shared<const Reader>(
          Reader{std::move(options.interfacesDirectory), std::move(options.procNetDirectory)})),
      pollInterval_(std::max(options.pollInterval, std::chrono::nanoseconds(std::chrono::milliseconds(1)))),
      clock_(options.clock ? std::move(options.clock) : concurrency::SystemClock::shared()),
      executor_(options.executor ? std::move(*options.executor) : concurrency::GlobalExecutor::executor()) {}

NWPath LinuxPathSource::currentPath() const {
    return reader_->read();
}

combine::AnyCancellable LinuxPathSource::observe(Receiver receiver) {
    auto poll = [reader = reader_, clock = clock_, interval = pollInterval_,
                 receiver = std::move(receiver)]() -> concurrency::Task<void> {
        std::optional<NWPath> last;
        for (;;) {
            const bool cancelled = co_await concurrency::isCancelled();
            if (cancelled) co_return;
            NWPath path = reader->read();
            if (!last || *last != path) {
                last = path;
                try {
                    receiver(path);
                } catch (...) {
                    concurrency::reportFault("a network path receiver threw");
                }
            }
            const bool slept = co_await clock->sleep(interval);
            if (!slept) co_return;
        }
    };
    auto handle = concurrency::spawn(executor_, std::move(poll));
    return combine::AnyCancellable([handle] { handle.cancel(); });
}

}  // namespace network
