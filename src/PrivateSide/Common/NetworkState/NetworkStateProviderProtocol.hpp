#pragma once

#include "PrivateSide/Common/NetworkState/NetworkType.hpp"
#include "platform/concurrency/Task.hpp"

namespace tvm {

/// The device's network state as its holders see it. Both facts are read asynchronously, since the
/// provider applies path updates on its own; a provider that has seen no path yet answers false and
/// `unknown`.
class NetworkStateProviderProtocol {
public:
    virtual ~NetworkStateProviderProtocol() = default;

    /// Whether the latest path was usable.
    virtual concurrency::Task<bool> isConnected() = 0;
    /// The interface kind of the latest path.
    virtual concurrency::Task<NetworkType> connectionType() = 0;
};

}  // namespace tvm
