#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/concurrency/Executor.hpp"
#include "platform/network/NWPath.hpp"
#include "platform/network/PathSource.hpp"

namespace network {

/// Watches the network path and calls `pathUpdateHandler` with the current path soon after `start`, then
/// with every change, one call at a time and in order, on the executor given to `start`.
///
/// `cancel()` (from any thread, also from the handler) stops the monitor for good: paths still queued
/// are dropped and none is handed to the handler after it returns. It does not wait for a call already
/// under way on another thread, so the handler must hold what it touches by shared ownership. A
/// cancelled monitor does not start again. Destroying the monitor cancels it.
class NWPathMonitor {
public:
    using UpdateHandler = std::function<void(const NWPath&)>;

    /// Paths not yet handed to the handler; when more arrive, the oldest is dropped and counted.
    static constexpr std::size_t pendingLimit = 16;

    /// A monitor on the host's network (`defaultPathSource()`).
    NWPathMonitor();
    explicit NWPathMonitor(std::shared_ptr<PathSource> source);
    ~NWPathMonitor();
    NWPathMonitor(const NWPathMonitor&) = delete;
    NWPathMonitor& operator=(const NWPathMonitor&) = delete;

    /// May be set or replaced at any time; later calls use the new handler.
    void setPathUpdateHandler(UpdateHandler handler);

    /// Starts watching, calling the handler on `queue` (the main loop's executor, the global executor, ...).
    /// Only the first call of a monitor that was not cancelled has an effect.
    void start(concurrency::Executor queue);
    /// Starts watching, calling the handler on the global executor.
    void start();
    void cancel();

    /// The path last handed to the handler, if any.
    std::optional<NWPath> currentPath() const;
    std::uint64_t droppedCount() const;

private:
    struct State;
    std::shared_ptr<PathSource> source_;
    std::shared_ptr<State> state_;
};

/// The host's path source: a `LinuxPathSource` shared by the whole process, created on first use.
std::shared_ptr<PathSource> defaultPathSource();

}  // namespace network
