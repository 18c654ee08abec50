#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "PrivateSide/Common/NetworkState/NetworkStateProviderProtocol.hpp"
#include "PrivateSide/Common/NetworkState/NetworkType.hpp"
#include "platform/concurrency/CriticalSection.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/network/NWPath.hpp"
#include "platform/network/NWPathMonitor.hpp"
#include "platform/network/PathSource.hpp"

namespace tvm {

/// Watches the device's network path and keeps whether it is connected and over which kind of
/// interface. The two facts live behind one lock; path updates are applied one at a time, in the order
/// they arrive, by the task running `startMonitoring()`.
class NetworkStateProvider final : public NetworkStateProviderProtocol {
public:
    using NetworkType = tvm::NetworkType;

    class PathStream;

    /// `source`: the host's network (`network::defaultPathSource()`) unless a test scripts its own.
    explicit NetworkStateProvider(std::shared_ptr<network::PathSource> source = nullptr);
    NetworkStateProvider(const NetworkStateProvider&) = delete;
    NetworkStateProvider& operator=(const NetworkStateProvider&) = delete;

    concurrency::Task<bool> isConnected() override;
    concurrency::Task<NetworkType> connectionType() override;

    /// Starts the monitor and applies every path it reports until the running task is cancelled; then
    /// cancels the monitor and returns, leaving the last values readable. The caller must keep the
    /// provider alive while this runs. Only the first call monitors (a monitor cannot start twice);
    /// later calls return at once.
    concurrency::Task<void> startMonitoring();

    /// Connects the monitor to a new stream and starts it: the monitor's updates go into the stream, and
    /// ending the stream cancels the monitor.
    std::shared_ptr<PathStream> makePathStream();

    /// Applies one path: connected when it is satisfied; Wi-Fi before cellular, anything else unknown,
    /// whatever the status.
    void updateNetworkState(const network::NWPath& path);

private:
    struct State {
        bool isConnected = false;
        NetworkType connectionType = NetworkType::unknown;
    };

    std::shared_ptr<network::NWPathMonitor> monitor_;
    concurrency::CriticalSection<State> state_;
    std::atomic<bool> monitoringStarted_{false};
};

/// The paths a monitor reports, taken one at a time by one waiting task. Only the newest path not yet
/// taken is kept: each path replaces the whole state, so older ones would only be overwritten.
class NetworkStateProvider::PathStream : public std::enable_shared_from_this<PathStream> {
public:
    explicit PathStream(std::shared_ptr<network::NWPathMonitor> monitor);

    /// From the monitor, on any thread.
    void yield(const network::NWPath& path);

    /// The next path; none once the stream has ended or the waiting task is cancelled (which ends the
    /// stream).
    concurrency::Task<std::optional<network::NWPath>> next();

    /// Ends the stream for good and cancels the monitor; a waiting `next()` answers none. Idempotent.
    void finish();

private:
    void await(concurrency::Continuation<network::NWPath> continuation);

    std::shared_ptr<network::NWPathMonitor> monitor_;
    std::mutex mutex_;
    bool finished_ = false;
    std::optional<network::NWPath> newest_;
    std::optional<concurrency::Continuation<network::NWPath>> waiter_;
};

}  // namespace tvm
