#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class RandomSource;

/// A 128-bit universally unique identifier. `UUID()` is a fresh random (version 4) one.
class UUID {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    /// A random version-4 UUID from the system's random number generator.
    UUID();
    explicit UUID(const Bytes& bytes) noexcept : bytes_(bytes) {}

    /// `UUID(uuidString:)`: 36 characters, hexadecimal digits of either case grouped 8-4-4-4-12 by
    /// hyphens; anything else (braces, missing hyphens, blanks) answers none.
    static std::optional<UUID> fromString(std::string_view text);
    /// A random version-4 UUID drawn from `random` (so tests can make them predictable).
    static UUID random(RandomSource& random);

    /// Upper-case hexadecimal in the 8-4-4-4-12 grouping, as the platform writes it.
    std::string uuidString() const;
    const Bytes& bytes() const noexcept { return bytes_; }

    friend bool operator==(const UUID&, const UUID&) = default;
    friend auto operator<=>(const UUID&, const UUID&) = default;

private:
    Bytes bytes_{};
};

}  // namespace foundation

template <>
struct std::hash<foundation::UUID> {
    std::size_t operator()(const foundation::UUID& uuid) const noexcept;
};
