/*
 * Reads a hexadecimal number at the scanner's position, after skipping white space and an optional
 * "0x" prefix. The position moves only when at least one digit was read.
 */
#include "platform/foundation/Scanner.hpp"

#include <limits>

namespace foundation {

namespace {

bool isSkipped(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::uint64_t> Scanner::scanHexInt64() {
    std::size_t at = location_;
    while (at < text_.size() && isSkipped(text_[at])) ++at;
    // The prefix counts only when a digit follows it; otherwise its zero is the number.
    if (at + 2 < text_.size() && text_[at] == '0' && (text_[at + 1] == 'x' || text_[at + 1] == 'X') &&
        hexDigit(text_[at + 2]) >= 0)
        at += 2;
    std::uint64_t value = 0;
    bool overflow = false;
    const std::size_t first = at;
    for (; at < text_.size(); ++at) {
        const int digit = hexDigit(text_[at]);
        if (digit < 0) break;
        // The check runs before the shift that would drop the top bits: sixteen "f" digits give
        // the maximum exactly, and a seventeenth sets `overflow`.
        if (value > (std::numeric_limits<std::uint64_t>::max() >> 4)) overflow = true;
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    // When there are no digits, `location_` stays put, so the skipped white space is not consumed
    // either.
    if (at == first) return std::nullopt;
    location_ = at;
    return overflow ? std::numeric_limits<std::uint64_t>::max() : value;
}

}  // namespace foundation
