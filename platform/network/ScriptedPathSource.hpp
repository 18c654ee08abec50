#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "platform/network/PathSource.hpp"

namespace network {

/// A path source that a test drives: each `send` reaches every observer synchronously, on the sending
/// thread; a new observer first hears the latest path sent (or the initial one).
class ScriptedPathSource final : public PathSource {
public:
    explicit ScriptedPathSource(std::optional<NWPath> initial = std::nullopt);

    [[nodiscard]] combine::AnyCancellable observe(Receiver receiver) override;

    void send(const NWPath& path);

    std::optional<NWPath> currentPath() const;
    std::size_t observerCount() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace network
