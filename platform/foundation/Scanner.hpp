#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

/// Reads numbers from the front of a text the way the platform's string scanner does: white space and
/// line breaks before a value are skipped, and a read stops at the first character that does not belong
/// to the value, leaving the rest for the next read.
class Scanner {
public:
    explicit Scanner(std::string text) : text_(std::move(text)) {}

    /// A hexadecimal number: an optional "0x" or "0X" prefix, then hexadecimal digits of either case.
    /// None (and nothing consumed) when no digit follows. A value beyond 64 bits reads as the largest.
    std::optional<std::uint64_t> scanHexInt64();

    /// Bytes consumed so far.
    std::size_t scanLocation() const noexcept { return location_; }
    bool isAtEnd() const noexcept { return location_ >= text_.size(); }

private:
    std::string text_;
    std::size_t location_ = 0;
};

}  // namespace foundation
