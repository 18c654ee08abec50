#pragma once

#include <functional>

#include "platform/combine/AnyCancellable.hpp"
#include "platform/network/NWPath.hpp"

namespace network {

/// Where a path monitor learns about the network.
class PathSource {
public:
    using Receiver = std::function<void(const NWPath&)>;

    virtual ~PathSource() = default;

    /// Starts reporting to `receiver`: the current path first, soon after (possibly before this call
    /// returns), then every change. Calls come from any thread, one at a time and in order. Reporting
    /// stops when the answered handle is cancelled or dropped.
    [[nodiscard]] virtual combine::AnyCancellable observe(Receiver receiver) = 0;
};

}  // namespace network
