#include "platform/foundation/PropertyListDiagnostics.hpp"

#include <string>

#include "platform/oslog/Logger.hpp"

namespace foundation::detail {

void logStorageLine(std::string_view component, std::string_view message) noexcept {
    try {
        oslog::Logger("tovenmark.platform", std::string(component)).error(message);
    } catch (...) {
        // Out of memory while logging: the line is lost, the caller carries on.
    }
}

}  // namespace foundation::detail
