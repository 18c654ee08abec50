#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace cryptokit {

/// The 32-byte result of a SHA-256 hash.
class SHA256Digest {
public:
    static constexpr std::size_t byteCount = 32;

    SHA256Digest() = default;
    explicit SHA256Digest(const std::array<std::uint8_t, byteCount>& bytes) : bytes_(bytes) {}

    const std::array<std::uint8_t, byteCount>& bytes() const noexcept { return bytes_; }
    /// 64 lower-case hexadecimal digits.
    std::string hexString() const;

    bool operator==(const SHA256Digest&) const = default;

private:
    std::array<std::uint8_t, byteCount> bytes_{};
};

/// SHA-256 over OpenSSL's EVP interface: one call for whole inputs, or a running hash fed in chunks.
class SHA256 {
public:
    static SHA256Digest hash(std::span<const std::uint8_t> bytes);
    static SHA256Digest hash(std::string_view text);

    SHA256();
    ~SHA256();
    SHA256(SHA256&&) noexcept;
    SHA256& operator=(SHA256&&) noexcept;

    void update(std::span<const std::uint8_t> bytes);
    void update(std::string_view text);
    /// The digest of everything fed so far; the hash starts afresh afterwards.
    SHA256Digest finalize();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace cryptokit
