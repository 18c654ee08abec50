/*
 * Wraps OpenSSL's EVP digest interface for SHA-256. A static call hashes a whole buffer in one
 * step, while a streaming object's Context owns an EVP_MD_CTX initialised for SHA-256. That
 * context is fed by update and emptied by finalize, which re-initialises it for the next message.
 */
#include "platform/cryptokit/SHA256.hpp"

#include <openssl/evp.h>

#include <new>

namespace cryptokit {

namespace {

// OpenSSL only fails here when it cannot allocate; that is reported as the allocation failure it is.
void require(int ok) {
    // EVP functions answer 1 on success.
    if (ok != 1) throw std::bad_alloc();
}

}  // namespace

struct SHA256::Context {
    struct Free {
        // This deleter lets unique_ptr release the context through OpenSSL's own free function.
        void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> context;

    Context() : context(EVP_MD_CTX_new()) {
        if (!context) throw std::bad_alloc();
        // Initialising at construction lets update be called straight away.
        reset();
    }
    void reset() { require(EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr)); }
};

std::string SHA256Digest::hexString() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(byteCount * 2);
    for (const std::uint8_t byte : bytes_) {
        // The high nibble comes first, so byte 0xa5 gives "a5".
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

SHA256Digest SHA256::hash(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, SHA256Digest::byteCount> out{};
    unsigned int length = 0;
    require(EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha256(), nullptr));
    return SHA256Digest(out);
}

SHA256Digest SHA256::hash(std::string_view text) {
    // The text's bytes are hashed as-is, matching the span overload over the same bytes.
    return hash(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

SHA256::SHA256() : context_(std::make_unique<Context>()) {}
SHA256::~SHA256() = default;
SHA256::SHA256(SHA256&&) noexcept = default;
SHA256& SHA256::operator=(SHA256&&) noexcept = default;

void SHA256::update(std::span<const std::uint8_t> bytes) {
    // A moved-from object has a null context; it gets a fresh one, so hashing starts from empty
    // input.
    if (!context_) context_ = std::make_unique<Context>();
    require(EVP_DigestUpdate(context_->context.get(), bytes.data(), bytes.size()));
}

void SHA256::update(std::string_view text) {
    update(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

SHA256Digest SHA256::finalize() {
    if (!context_) context_ = std::make_unique<Context>();
    std::array<std::uint8_t, SHA256Digest::byteCount> out{};
    unsigned int length = 0;
    require(EVP_DigestFinal_ex(context_->context.get(), out.data(), &length));
    // Resetting after the final step lets the same object hash a new message.
    context_->reset();
    return SHA256Digest(out);
}

}  // namespace cryptokit
