/*
 * Checks cryptokit::SHA256 against known digests, both through the one-shot SHA256::hash and
 * through a running object fed by update and closed by finalize. The second test reuses the
 * table's million-byte input and its empty-input digest. Digests are compared as values and as
 * 64-character lowercase hex text.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/cryptokit/SHA256.hpp"

using cryptokit::SHA256;

namespace {

struct Vector {
    std::string input;
    const char* hex;
};

// Published test vectors, including the two-block message and a million bytes.
const Vector vectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

}  // namespace

TEST(SHA256, KnownVectorsInLowerCaseHex) {
    for (const auto& v : vectors) {
        EXPECT_EQ(SHA256::hash(v.input).hexString(), v.hex) << "input of " << v.input.size() << " bytes";
    }
}

TEST(SHA256, FedInChunksEqualsOneShotAndStartsAfreshAfterFinalize) {
    const std::string& million = vectors[3].input;
    SHA256 running;
    // Uneven chunks that cross the 64-byte block boundary in every position.
    for (std::size_t offset = 0, step = 1; offset < million.size(); offset += step, step = step % 97 + 1) {
        // step runs 1, 2, …, 97 and then wraps to 1, because 97 % 97 + 1 is 1. One cycle adds 4753
        // bytes, which is 17 past a multiple of 64, so each cycle meets the block edges at new
        // points.
        running.update(std::string_view(million).substr(offset, step));
    }
    EXPECT_EQ(running.finalize().hexString(), vectors[3].hex);

    // finalize must leave the object reset. "abc" fed afterwards has to hash as if alone, and a
    // finalize with nothing fed has to give the empty-input digest.
    running.update("abc");
    EXPECT_EQ(running.finalize(), SHA256::hash("abc"));
    EXPECT_EQ(running.finalize().hexString(), vectors[0].hex);
}

TEST(SHA256, BinaryBytesIncludingZero) {
    const std::uint8_t bytes[] = {0x00, 0xff, 0x00, 0x10};
    const auto digest = SHA256::hash(std::span<const std::uint8_t>(bytes));
    // The explicit length 4 keeps the zero bytes, so both overloads see the same four bytes.
    EXPECT_EQ(digest, SHA256::hash(std::string_view("\x00\xff\x00\x10", 4)));
    EXPECT_NE(digest, SHA256::hash(std::string_view("\x00\xff", 2)));  // not cut at the first zero
    EXPECT_EQ(digest.hexString().size(), 64u);
}
