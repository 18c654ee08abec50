#pragma once

#include <memory>

#include "PrivateSide/Common/NetworkState/NetworkStateProviderProtocol.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/network/PathSource.hpp"

namespace tvm {

/// A network state provider together with the task that runs its monitoring: one unit, owned by whoever
/// holds the provider. Releasing or replacing the unit cancels that task, which ends the provider's
/// path stream and so cancels its monitor; a provider nobody holds does not go on monitoring.
class NetworkStateMonitoring {
public:
    NetworkStateMonitoring() = default;
    NetworkStateMonitoring(std::shared_ptr<NetworkStateProviderProtocol> provider,
                           concurrency::TaskHandle<void> monitoringTask);
    ~NetworkStateMonitoring();

    NetworkStateMonitoring(NetworkStateMonitoring&& other) noexcept;
    /// Cancels the monitoring this unit held before taking over `other`'s.
    NetworkStateMonitoring& operator=(NetworkStateMonitoring&& other) noexcept;
    NetworkStateMonitoring(const NetworkStateMonitoring&) = delete;
    NetworkStateMonitoring& operator=(const NetworkStateMonitoring&) = delete;

    const std::shared_ptr<NetworkStateProviderProtocol>& provider() const noexcept { return provider_; }
    const concurrency::TaskHandle<void>& monitoringTask() const noexcept { return monitoringTask_; }

    /// Cancels the monitoring task; the provider keeps answering its last values.
    void stop() const noexcept { monitoringTask_.cancel(); }

private:
    std::shared_ptr<NetworkStateProviderProtocol> provider_;
    concurrency::TaskHandle<void> monitoringTask_;
};

/// A new provider (not connected, `unknown`) whose monitoring starts at once in a task of its own on the
/// global executor, together with that task. `source`: the host's network unless a test scripts one.
NetworkStateMonitoring makeNetworkStateProvider(std::shared_ptr<network::PathSource> source = nullptr);

}  // namespace tvm
