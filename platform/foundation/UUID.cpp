/*
 * Converts UUIDs between three forms: 16 raw bytes, the 36-character hyphenated text, and fresh
 * random values from either the system generator or a given `RandomSource`. Both random paths end
 * with the version-4 and variant bits set, and the two text paths share the same 8-4-4-4-12
 * layout.
 */
#include "platform/foundation/UUID.hpp"

#include <algorithm>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <cstring>

#include "platform/foundation/RandomSource.hpp"

namespace foundation {
namespace {

// Answers -1 for any non-hex character, which `fromString` treats as a refusal of the whole text.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hyphen positions in the 36-character text: eight digits, then a hyphen at index 8, four digits,
// a hyphen at 13, and so on.
bool isHyphenPosition(std::size_t i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

// Overwrites only the version nibble and the two variant bits, so whatever random bits were drawn,
// byte 6 reads 0x4_ and byte 8 reads 0x8_ to 0xB_.
void markVersion4(UUID::Bytes& bytes) {
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
}

}  // namespace

UUID::UUID() {
    // Boost's generator reads the operating system's entropy source; one per thread, as it is not
    // thread-safe.
    thread_local boost::uuids::random_generator generator;
    const boost::uuids::uuid value = generator();
    std::copy(value.begin(), value.end(), bytes_.begin());
}

std::optional<UUID> UUID::fromString(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Bytes bytes{};
    // Counts hex digits only, 32 in all. An even count fills the high half of its byte: "3F" gives
    // 0x30, then 0x3F. This relies on `bytes` starting zeroed.
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        const int value = hexValue(text[i]);
        if (value < 0) return std::nullopt;
        bytes[nibble / 2] =
            static_cast<std::uint8_t>(bytes[nibble / 2] | (nibble % 2 == 0 ? value << 4 : value));
        ++nibble;
    }
    return UUID(bytes);
}

UUID UUID::random(RandomSource& random) {
    Bytes bytes{};
    // Four 32-bit draws, each stored most significant byte first: 0x01020304 fills four bytes as
    // 01 02 03 04.
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const auto word = static_cast<std::uint32_t>(random.uniformInteger(0, 0xFFFFFFFF));
        for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * (3 - k)));
    }
    markVersion4(bytes);
    return UUID(bytes);
}

std::string UUID::uuidString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 digit groups that `fromString`
        // accepts.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[bytes_[i] >> 4]);
        text.push_back(digits[bytes_[i] & 0x0F]);
    }
    return text;
}

}  // namespace foundation

std::size_t std::hash<foundation::UUID>::operator()(const foundation::UUID& uuid) const noexcept {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::memcpy(&high, uuid.bytes().data(), 8);
    std::memcpy(&low, uuid.bytes().data() + 8, 8);
    // The low half is multiplied before the xor, so two equal halves do not simply cancel as a
    // plain xor would.
    return std::hash<std::uint64_t>{}(high ^ (low * 0x9E3779B97F4A7C15ull));
}
