#pragma once

#include <string_view>

namespace foundation::detail {

/// Writes one error line about the defaults store or a bundle to the platform log (subsystem
/// "tovenmark.platform", the component as category).
void logStorageLine(std::string_view component, std::string_view message) noexcept;

}  // namespace foundation::detail
