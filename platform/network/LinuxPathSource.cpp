#include "platform/network/LinuxPathSource.hpp"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/network/NetlinkPathReader.hpp"
#include "platform/oslog/Logger.hpp"

namespace network {

namespace {

namespace asio = boost::asio;

const oslog::Logger& pathLogger() {
    static const auto* instance = new oslog::Logger("tovenmark.platform", "network");
    return *instance;
}

constexpr int arphrdEther = 1;
constexpr int arphrdLoopback = 772;
constexpr unsigned long routeUp = 0x0001;      // RTF_UP
constexpr unsigned long routeReject = 0x0200;  // RTF_REJECT

/// The groups whose notifications can change the path.
constexpr std::uint32_t notificationGroups =
    RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_IFADDR | RTMGRP_IPV6_ROUTE;

/// Larger than any datagram the kernel sends on a route socket (dump parts stay below 32 KiB); a larger
/// one arrives truncated and is treated as lost.
constexpr std::size_t receiveBufferBytes = 64 * 1024;

/// Reads of the kernel's state attempted in a row when a dump is interrupted by a change.
constexpr int readAttempts = 3;

/// Notification datagrams read at one wake-up before the path is read again.
constexpr int notificationsPerWakeUp = 256;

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

/// The outcome of one non-blocking receive on a route socket.
struct Received {
    enum class Kind { datagram, wouldBlock, lost, failed };
    Kind kind = Kind::failed;
    std::size_t size = 0;
    int error = 0;
};

/// Receives the next datagram from the kernel. Datagrams from any other sender are dropped unread: only
/// the kernel speaks for the network state. A datagram too large for `buffer`, or messages the socket
/// had no room for, come back as `lost`.
Received receive(int descriptor, std::vector<std::byte>& buffer) {
    for (;;) {
        sockaddr_nl sender{};
        iovec vector{buffer.data(), buffer.size()};
        msghdr header{};
        header.msg_name = &sender;
        header.msg_namelen = sizeof sender;
        header.msg_iov = &vector;
        header.msg_iovlen = 1;
        const ssize_t size = ::recvmsg(descriptor, &header, MSG_DONTWAIT);
        if (size < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return {Received::Kind::wouldBlock};
            if (errno == ENOBUFS) return {Received::Kind::lost};
            return {Received::Kind::failed, 0, errno};
        }
        if (header.msg_namelen < sizeof sender || sender.nl_family != AF_NETLINK || sender.nl_pid != 0) {
            continue;
        }
        if (header.msg_flags & MSG_TRUNC) return {Received::Kind::lost};
        return {Received::Kind::datagram, static_cast<std::size_t>(size)};
    }
}

/// Asks the kernel for a dump of its links (`RTM_GETLINK`) or of one family's routes (`RTM_GETROUTE`).
bool sendDumpRequest(int descriptor, std::uint16_t type, std::uint8_t family, std::uint32_t sequence) {
    // The family header is an ifinfomsg for links and an rtmsg for routes; both begin with the family.
    const std::size_t bodySize = type == RTM_GETLINK ? sizeof(ifinfomsg) : sizeof(rtmsg);
    std::array<std::byte, sizeof(nlmsghdr) + sizeof(ifinfomsg)> request{};
    nlmsghdr header{};
    header.nlmsg_len = static_cast<std::uint32_t>(sizeof(nlmsghdr) + bodySize);
    header.nlmsg_type = type;
    header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    header.nlmsg_seq = sequence;
    std::memcpy(request.data(), &header, sizeof header);
    std::memcpy(request.data() + sizeof header, &family, sizeof family);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    for (;;) {
        const ssize_t sent = ::sendto(descriptor, request.data(), header.nlmsg_len, 0,
                                      reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel);
        if (sent >= 0) return static_cast<std::size_t>(sent) == header.nlmsg_len;
        if (errno != EINTR) return false;
    }
}

/// The two sockets of an observation: one joined to the notification groups, one for dump requests (so
/// that notifications never interleave with a dump's answer). Closing them ends every wait on them.
struct Sockets {
    asio::posix::stream_descriptor notifications;
    asio::posix::stream_descriptor requests;
    std::uint32_t sequence = 0;

    explicit Sockets(const concurrency::Executor& executor) : notifications(executor), requests(executor) {}

    void close() {
        boost::system::error_code ignored;
        notifications.close(ignored);
        requests.close(ignored);
    }
};

/// Opens both sockets on `executor`; null with `error` set when the kernel (or the opener) refuses.
std::shared_ptr<Sockets> openSockets(const concurrency::Executor& executor,
                                     const LinuxPathSource::SocketOpener& open, int& error) {
    auto sockets = std::make_shared<Sockets>(executor);
    const auto adopt = [&error](asio::posix::stream_descriptor& descriptor, int handle) {
        if (handle < 0) {
            error = errno;
            return false;
        }
        boost::system::error_code failure;
        descriptor.assign(handle, failure);
        if (failure) {
            ::close(handle);
            error = failure.value();
            return false;
        }
        return true;
    };
    if (!adopt(sockets->notifications, open(notificationGroups)) || !adopt(sockets->requests, open(0))) {
        return nullptr;
    }
    return sockets;
}

/// Whether the current task (if any) was cancelled.
bool cancelled(const std::shared_ptr<concurrency::TaskContext>& context) {
    return context && context->isCancelled();
}

/// Sends one dump request and reads its whole answer into `reader`.
concurrency::Task<NetlinkPathReader::Progress> dump(Sockets& sockets, NetlinkPathReader& reader,
                                                    std::vector<std::byte>& buffer, std::uint16_t type,
                                                    std::uint8_t family) {
    using Progress = NetlinkPathReader::Progress;
    auto context = co_await concurrency::currentContext();
    const std::uint32_t sequence = ++sockets.sequence;
    if (!sendDumpRequest(sockets.requests.native_handle(), type, family, sequence))
        co_return Progress::failed;
    for (;;) {
        const Received received = receive(sockets.requests.native_handle(), buffer);
        if (received.kind == Received::Kind::wouldBlock) {
            if (cancelled(context)) co_return Progress::failed;
            boost::system::error_code error;
            co_await sockets.requests.async_wait(asio::posix::descriptor_base::wait_read,
                                                 asio::redirect_error(asio::use_awaitable, error));
            if (error) co_return Progress::failed;
            continue;
        }
        if (received.kind != Received::Kind::datagram) co_return Progress::failed;
        const Progress progress = reader.read(std::span(buffer.data(), received.size), sequence);
        if (progress != Progress::incomplete) co_return progress;
    }
}

/// Reads what is left of an abandoned dump, so that the kernel takes the next request.
void discardPending(Sockets& sockets, std::vector<std::byte>& buffer) {
    for (int i = 0; i < 4096; ++i) {
        const auto kind = receive(sockets.requests.native_handle(), buffer).kind;
        if (kind == Received::Kind::wouldBlock || kind == Received::Kind::failed) return;
    }
}

}  // namespace

struct LinuxPathSource::Shared {
    std::filesystem::path interfacesDirectory;
    std::filesystem::path procNetDirectory;
    SocketOpener openSocket;
    mutable std::atomic<bool> unavailableNoticed{false};  // the notice is written once per source

    /// What sysfs says of the interface `name` (a kernel interface name; anything that could leave the
    /// interfaces folder gets no hints).
    InterfaceHints hints(const std::string& name) const {
        InterfaceHints result;
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return result;
        const std::filesystem::path directory = interfacesDirectory / name;
        std::error_code ignored;  // unreadable counts as absent
        result.wireless = std::filesystem::exists(directory / "wireless", ignored) ||
                          std::filesystem::exists(directory / "phy80211", ignored);
        result.deviceType = devType(directory).value_or("");
        return result;
    }

    /// The kernel's state through route netlink: links, then the IPv4 and IPv6 route tables. Nothing
    /// when the links cannot be read.
    concurrency::Task<std::optional<NWPath>> readKernelPath(Sockets& sockets) const {
        using Progress = NetlinkPathReader::Progress;
        auto context = co_await concurrency::currentContext();
        std::vector<std::byte> buffer(receiveBufferBytes);
        for (int attempt = 0; attempt < readAttempts && !cancelled(context); ++attempt) {
            if (attempt > 0) discardPending(sockets, buffer);
            NetlinkPathReader reader;
            const Progress links = co_await dump(sockets, reader, buffer, RTM_GETLINK, AF_UNSPEC);
            if (links == Progress::refused) break;
            if (links != Progress::complete) continue;
            bool interrupted = false;
            for (const std::uint8_t family : {std::uint8_t{AF_INET}, std::uint8_t{AF_INET6}}) {
                const Progress routes = co_await dump(sockets, reader, buffer, RTM_GETROUTE, family);
                if (routes == Progress::complete) {
                    reader.noteRouteTableRead();
                } else if (routes == Progress::failed) {
                    interrupted = true;
                    break;
                }  // refused: that family's table cannot be read (IPv6 switched off, ...)
            }
            if (interrupted) continue;
            const InterfaceProbe probe = [this](const std::string& name) { return hints(name); };
            co_return reader.path(probe);
        }
        co_return std::nullopt;
    }

    /// Waits for a notification that can change the path. False when the wait ends otherwise
    /// (cancelled, sockets closed, the socket failed).
    concurrency::Task<bool> waitForChange(Sockets& sockets) const {
        auto context = co_await concurrency::currentContext();
        for (;;) {
            if (cancelled(context)) co_return false;
            boost::system::error_code error;
            co_await sockets.notifications.async_wait(asio::posix::descriptor_base::wait_read,
                                                      asio::redirect_error(asio::use_awaitable, error));
            if (error || cancelled(context)) co_return false;
            std::vector<std::byte> buffer(receiveBufferBytes);  // held only while awake
            bool affects = false;
            for (int i = 0; i < notificationsPerWakeUp; ++i) {
                const Received received = receive(sockets.notifications.native_handle(), buffer);
                if (received.kind == Received::Kind::wouldBlock) break;
                if (received.kind == Received::Kind::lost) {
                    affects = true;  // what was lost may have changed the path
                } else if (received.kind == Received::Kind::failed) {
                    pathLogger().error(
                        "network path changes are no longer followed: the route netlink socket failed (" +
                        std::generic_category().message(received.error) + ")");
                    co_return false;
                } else if (!affects) {
                    affects = netlinkNotificationAffectsPath(std::span(buffer.data(), received.size));
                }
            }
            if (affects) co_return true;
        }
    }

    /// The path from sysfs and procfs, for hosts without route netlink.
    NWPath sysfsPath() const {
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

            const InterfaceHints hint = hints(name);
            NWInterfaceType type = NWInterfaceType::other;
            if (hint.wireless || hint.deviceType == "wlan") {
                type = NWInterfaceType::wifi;
            } else if (hint.deviceType == "wwan" || name.starts_with("wwan")) {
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

    static concurrency::Task<void> observe(std::shared_ptr<const Shared> shared, Receiver receiver);
    static concurrency::Task<void> readOnce(std::shared_ptr<const Shared> shared,
                                            std::shared_ptr<std::optional<NWPath>> result);

    /// Interfaces holding a default route in /proc/net; none when no route table could be read.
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
};

/// The whole observation, as one task.
concurrency::Task<void> LinuxPathSource::Shared::observe(std::shared_ptr<const Shared> shared,
                                                         Receiver receiver) {
    const auto deliver = [&receiver](const NWPath& path) {
        try {
            receiver(path);
        } catch (...) {
            concurrency::reportFault("a network path receiver threw");
        }
    };
    auto context = co_await concurrency::currentContext();
    auto executor = co_await asio::this_coro::executor;
    if (cancelled(context)) co_return;
    int error = 0;
    auto sockets = openSockets(executor, shared->openSocket, error);
    if (!sockets) {
        if (!shared->unavailableNoticed.exchange(true)) {
            pathLogger().notice("route netlink is unavailable (" + std::generic_category().message(error) +
                                "): the network path is read once and its changes are not followed");
        }
        deliver(shared->sysfsPath());
        co_return;
    }
    concurrency::TaskContext::HandlerId handlerId = 0;
    if (context) {
        // Descriptors are not thread-safe: the cancelling thread only posts onto the task's own strand.
        std::weak_ptr<Sockets> weak = sockets;
        handlerId = context->addCancellationHandler([weak, executor] {
            asio::post(executor, [weak] {
                if (auto alive = weak.lock()) alive->close();
            });
        });
    }
    std::optional<NWPath> last;
    bool failureLogged = false;
    for (;;) {
        auto reading = shared->readKernelPath(*sockets);
        std::optional<NWPath> path = co_await std::move(reading);
        if (cancelled(context)) break;
        if (!path) {
            if (!std::exchange(failureLogged, true))
                pathLogger().error(
                    "the kernel's network state could not be read: the path is read from sysfs");
            path = shared->sysfsPath();
        }
        if (!last || *last != *path) {
            last = path;
            deliver(*path);
        }
        auto waiting = shared->waitForChange(*sockets);
        const bool changed = co_await std::move(waiting);
        if (!changed) break;
    }
    if (context) context->removeCancellationHandler(handlerId);
    sockets->close();
}

/// Reads the kernel's path once on the calling thread's own loop, for `currentPath`.
concurrency::Task<void> LinuxPathSource::Shared::readOnce(std::shared_ptr<const Shared> shared,
                                                          std::shared_ptr<std::optional<NWPath>> result) {
    auto executor = co_await asio::this_coro::executor;
    int error = 0;
    auto sockets = openSockets(executor, shared->openSocket, error);
    if (!sockets) co_return;
    auto reading = shared->readKernelPath(*sockets);
    *result = co_await std::move(reading);
    sockets->close();
}

int LinuxPathSource::openRouteSocket(std::uint32_t groups) {
    const int descriptor = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (descriptor < 0) return -1;
    if (groups != 0) {
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups = groups;
        if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            const int error = errno;
            ::close(descriptor);
            errno = error;
            return -1;
        }
    }
    return descriptor;
}

LinuxPathSource::LinuxPathSource() : LinuxPathSource(Options{}) {}

LinuxPathSource::LinuxPathSource(Options options)
    : executor_(options.executor ? std::move(*options.executor) : concurrency::GlobalExecutor::executor()) {
    auto shared = std::make_shared<Shared>();
    shared->interfacesDirectory = std::move(options.interfacesDirectory);
    shared->procNetDirectory = std::move(options.procNetDirectory);
    shared->openSocket = options.openSocket ? std::move(options.openSocket) : SocketOpener(&openRouteSocket);
    shared_ = std::move(shared);
}

NWPath LinuxPathSource::currentPath() const {
    auto result = std::make_shared<std::optional<NWPath>>();
    try {
        asio::io_context loop(1);
        asio::co_spawn(loop, Shared::readOnce(shared_, result), asio::detached);
        // The kernel answers dumps at once; the limit only guards against a socket that never does.
        loop.run_for(std::chrono::seconds(2));
    } catch (...) {
        result->reset();
    }
    return *result ? **result : shared_->sysfsPath();
}

combine::AnyCancellable LinuxPathSource::observe(Receiver receiver) {
    auto handle = concurrency::spawn(executor_, Shared::observe(shared_, std::move(receiver)));
    return combine::AnyCancellable([handle] { handle.cancel(); });
}

}  // namespace network
