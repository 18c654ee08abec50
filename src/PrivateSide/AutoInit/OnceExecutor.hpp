#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "platform/concurrency/Task.hpp"

namespace tvm {

/// Runs one asynchronous body, the first time it is asked to, and refuses every later request with an
/// info line. The flag is taken before the body starts, so a request that arrives while the body is
/// still running is refused too; one atomic exchange decides, so two racing requests cannot both win.
class OnceExecutor {
public:
    using Body = std::function<concurrency::Task<void>()>;

    explicit OnceExecutor(Required<TovenmarkLogProtocol> logger);

    concurrency::Task<void> run(Body body);

    bool hasBeenCalled() const noexcept { return hasBeenCalled_.load(); }

private:
    std::atomic<bool> hasBeenCalled_{false};
    Required<TovenmarkLogProtocol> logger_;
};

}  // namespace tvm
