#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/Executor.hpp"
#include "platform/network/PathSource.hpp"

namespace network {

/// The path of a Linux host, read from sysfs and procfs and polled on a timer of its own task (no
/// thread of its own).
///
/// The path's interfaces are the non-loopback interfaces that are up (operational state "up", or
/// "unknown" with a carrier, as tunnels report), those holding a default route first. An interface is
/// Wi-Fi when it has wireless extensions or a `wlan` device type, cellular when its device type is
/// `wwan`, wired when it is an Ethernet device, and other otherwise. The path is satisfied when an up
/// interface holds an IPv4 or IPv6 default route; when the route tables cannot be read, when any
/// interface is up.
class LinuxPathSource final : public PathSource {
public:
    struct Options {
        std::filesystem::path interfacesDirectory = "/sys/class/net";
        std::filesystem::path procNetDirectory = "/proc/net";
        std::chrono::nanoseconds pollInterval = std::chrono::seconds(2);
        std::shared_ptr<concurrency::Clock> clock;      // the system clock when null
        std::optional<concurrency::Executor> executor;  // the global executor when absent
    };

    /// More interfaces than this are ignored; larger files are treated as unreadable.
    static constexpr std::size_t maximumInterfaces = 256;
    static constexpr std::size_t maximumRouteTableBytes = 1 << 20;

    LinuxPathSource();
    explicit LinuxPathSource(Options options);

    /// Reports the current path at once (from the polling task), then each change seen by a poll.
    [[nodiscard]] combine::AnyCancellable observe(Receiver receiver) override;

    /// Reads the path now, on the calling thread.
    NWPath currentPath() const;

private:
    struct Reader;
    std::shared_ptr<const Reader> reader_;
    std::chrono::nanoseconds pollInterval_;
    std::shared_ptr<concurrency::Clock> clock_;
    concurrency::Executor executor_;
};

}  // namespace network
