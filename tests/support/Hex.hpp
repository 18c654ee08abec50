#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tvmtest {

/// Bytes from hexadecimal pairs, blanks between them ignored ("62 70 6c" -> {0x62, 0x70, 0x6c}).
inline std::vector<std::uint8_t> fromHex(std::string_view hex) {
    std::vector<std::uint8_t> bytes;
    std::string digits;
    for (char c : hex) {
        if (c == ' ') continue;
        digits.push_back(c);
        if (digits.size() == 2) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits, nullptr, 16)));
            digits.clear();
        }
    }
    return bytes;
}

}  // namespace tvmtest
