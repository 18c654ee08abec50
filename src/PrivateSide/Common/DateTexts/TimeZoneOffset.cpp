#include "PrivateSide/Common/DateTexts/TimeZoneOffset.hpp"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

namespace tvm {

namespace {

// A whole base-10 number with an optional leading "+" or "-" and nothing else: no blanks, no empty digits.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // Magnitudes beyond int64 fail like any other non-number; the ranges checked later are tiny anyway.
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    const auto value = static_cast<std::int64_t>(magnitude);
    return negative ? -value : value;
}

}  // namespace

std::string timeZoneOffsetText(const foundation::TimeZone& zone, foundation::Date date) {
    const int seconds = zone.secondsFromGMT(date);
    if (seconds == 0) return "Z";
    const int absolute = std::abs(seconds);
    return fmt::format("{}{:02d}:{:02d}", seconds > 0 ? '+' : '-', absolute / 3600, (absolute % 3600) / 60);
}

std::optional<foundation::TimeZone> parseTimeZoneOffset(std::string_view text) {
    if (text == "Z") return foundation::TimeZone::fromSecondsFromGMT(0);
    if (text.empty() || (text.front() != '+' && text.front() != '-')) return std::nullopt;
    const bool positive = text.front() == '+';
    const std::int64_t maximumHours = positive ? 14 : 12;

    // Only the first two fields matter, so splitting stops there: a long tail costs nothing.
    std::vector<std::string_view> fields;
    std::string_view rest = text.substr(1);
    while (!rest.empty() && fields.size() < 2) {
        const auto colon = rest.find(':');
        const std::string_view field = rest.substr(0, colon);
        if (!field.empty()) fields.push_back(field);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    if (fields.empty()) return std::nullopt;

    const auto hours = parseInteger(fields[0]);
    if (!hours || *hours < 0 || *hours > maximumHours) return std::nullopt;
    if (fields.size() < 2) return std::nullopt;
    const auto minutes = parseInteger(fields[1]);
    if (!minutes || *minutes < 0 || *minutes > 59) return std::nullopt;

    const auto magnitude = static_cast<int>(*hours * 3600 + *minutes * 60);
    return foundation::TimeZone::fromSecondsFromGMT(positive ? magnitude : -magnitude);
}

}  // namespace tvm
