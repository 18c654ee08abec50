/*
 * Keeps a provider and its monitoring task together: destruction and move assignment cancel the
 * held task. makeNetworkStateProvider creates a provider, spawns startMonitoring on the global
 * executor and returns both.
 */
#include "PrivateSide/Common/NetworkState/NetworkStateMonitoring.hpp"

#include <utility>

#include "PrivateSide/Common/NetworkState/NetworkStateProvider.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"

namespace tvm {

NetworkStateMonitoring::NetworkStateMonitoring(std::shared_ptr<NetworkStateProviderProtocol> provider,
                                               concurrency::TaskHandle<void> monitoringTask)
    : provider_(std::move(provider)), monitoringTask_(std::move(monitoringTask)) {}

NetworkStateMonitoring::~NetworkStateMonitoring() {
    stop();
}

// The exchange leaves the source holding an empty handle, so its destructor cannot cancel the task
// now held here.
NetworkStateMonitoring::NetworkStateMonitoring(NetworkStateMonitoring&& other) noexcept
    : provider_(std::move(other.provider_)), monitoringTask_(std::exchange(other.monitoringTask_, {})) {}

NetworkStateMonitoring& NetworkStateMonitoring::operator=(NetworkStateMonitoring&& other) noexcept {
    if (this != &other) {
        // The old task is cancelled before its handle is overwritten; afterwards nothing here
        // could reach it to cancel it.
        stop();
        provider_ = std::move(other.provider_);
        monitoringTask_ = std::exchange(other.monitoringTask_, {});
    }
    return *this;
}

NetworkStateMonitoring makeNetworkStateProvider(std::shared_ptr<network::PathSource> source) {
    auto provider = std::make_shared<NetworkStateProvider>(std::move(source));
    // The closure keeps the provider alive for as long as its monitoring runs.
    auto monitor = [provider]() -> concurrency::Task<void> { co_await provider->startMonitoring(); };
    auto task = concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(monitor));
    return NetworkStateMonitoring(std::move(provider), std::move(task));
}

}  // namespace tvm
