#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/concurrency/Executor.hpp"
#include "platform/network/PathSource.hpp"

namespace network {

/// The path of a Linux host, as the kernel's route netlink tells it (see `NetlinkPathReader` for how
/// links and routes make a path), with the Wi-Fi and cellular hints that only sysfs has.
///
/// An observation is one task on the executor: it joins the link, address and route notification
/// groups, reads the kernel's state once, then sleeps on the socket and reads the state again only when
/// a notification that can change the path arrives. No thread and no timer of its own: an idle host
/// is never woken by it. Cancelling the observation closes its sockets.
///
/// Where the kernel refuses route netlink sockets (some sandboxes), the path is read once from sysfs
/// and procfs (interfaces up and the route tables), reported, and not followed; a notice says so.
class LinuxPathSource final : public PathSource {
public:
    /// Opens a non-blocking, close-on-exec NETLINK_ROUTE socket joined to the multicast `groups` (none
    /// when 0). Answers the descriptor, or -1 with `errno` set.
    using SocketOpener = std::function<int(std::uint32_t groups)>;

    struct Options {
        std::filesystem::path interfacesDirectory = "/sys/class/net";
        std::filesystem::path procNetDirectory = "/proc/net";
        std::optional<concurrency::Executor> executor;  // the global executor when absent
        SocketOpener openSocket;                        // the kernel's when null
    };

    /// Without netlink: more interfaces than this are ignored; larger route tables count as unreadable.
    static constexpr std::size_t maximumInterfaces = 256;
    static constexpr std::size_t maximumRouteTableBytes = 1 << 20;

    LinuxPathSource();
    explicit LinuxPathSource(Options options);

    /// Reports the current path (from the observing task), then each change the kernel announces.
    [[nodiscard]] combine::AnyCancellable observe(Receiver receiver) override;

    /// Reads the path now, on the calling thread.
    NWPath currentPath() const;

    /// The NETLINK_ROUTE socket the source uses unless its options name another opener.
    static int openRouteSocket(std::uint32_t groups);

private:
    struct Shared;
    std::shared_ptr<const Shared> shared_;
    concurrency::Executor executor_;
};

}  // namespace network
