#include "TovenmarkExperience/LogLevel.hpp"

#include <array>
#include <utility>

namespace {

// The one table of raw values, in declaration order.
constexpr std::array<std::pair<LogLevel, std::string_view>, 4> kLogLevelRawValues{{
    {LogLevel::debug, "debug"},
    {LogLevel::info, "info"},
    {LogLevel::error, "error"},
    {LogLevel::none, "none"},
}};

}  // namespace

std::optional<LogLevel> LogLevelFromRawValue(std::string_view rawValue) noexcept {
    for (const auto& [level, raw] : kLogLevelRawValues) {
        if (raw == rawValue) return level;
    }
    return std::nullopt;
}

std::string_view LogLevelRawValue(LogLevel level) noexcept {
    for (const auto& [candidate, raw] : kLogLevelRawValues) {
        if (candidate == level) return raw;
    }
    return {};  // not reachable for a declared level
}
