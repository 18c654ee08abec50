#include "platform/uikit/MainThreadChecker.hpp"

#include <string>

#include "platform/concurrency/MainLoop.hpp"
#include "platform/oslog/Logger.hpp"

namespace uikit {

void checkMainThread([[maybe_unused]] std::string_view api) noexcept {
#ifndef NDEBUG
    if (concurrency::MainLoop::isMainThread()) return;
    static const auto* logger = new oslog::Logger("tovenmark.platform", "UIKit");
    try {
        logger->error("Main Thread Checker: UI API called on a background thread: " + std::string(api));
    } catch (...) {
        // Out of memory: the check itself must never disturb the caller.
    }
#endif
}

}  // namespace uikit
