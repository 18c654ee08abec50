#include "PrivateSide/Common/DateTexts/NumberText.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace tvm {

std::string numberText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";

    // Shortest round-trip digits either way; the notation switch follows the platform's description.
    const double magnitude = std::fabs(value);
    const bool exponent = magnitude != 0.0 && (magnitude < 1e-4 || magnitude > 0x1.0p54);
    std::array<char, 64> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                      exponent ? std::chars_format::scientific : std::chars_format::fixed);
    if (error != std::errc()) return "nan";  // cannot happen: 64 characters hold any shortest form used here
    std::string text(buffer.data(), end);
    if (!exponent && text.find('.') == std::string::npos) text += ".0";
    return text;
}

}  // namespace tvm
