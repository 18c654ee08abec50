#pragma once

// The bplist00 codec behind PropertyListSerialization. Not for direct use: go through
// PropertyListSerialization, which also reads XML.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/PropertyListSerialization.hpp"

namespace foundation {

class BinaryPropertyListWriter {
public:
    static std::expected<PropertyListData, PropertyListError> write(const PropertyListValue& root,
                                                                    std::size_t maxDepth);
};

class BinaryPropertyListReader {
public:
    static constexpr std::string_view magic = "bplist00";

    static std::expected<PropertyListValue, PropertyListError> read(std::span<const std::uint8_t> bytes,
                                                                    std::size_t maxDepth);

private:
    struct Trailer {
        std::uint8_t offsetSize = 0;
        std::uint8_t referenceSize = 0;
        std::uint64_t objectCount = 0;
        std::uint64_t topObject = 0;
        std::uint64_t offsetTableOffset = 0;
    };

    BinaryPropertyListReader(std::span<const std::uint8_t> bytes, Trailer trailer, std::size_t maxDepth);

    std::expected<PropertyListValue, PropertyListError> readObject(std::uint64_t reference,
                                                                   std::size_t depth);
    std::expected<std::uint64_t, PropertyListError> objectOffset(std::uint64_t reference) const;
    // Length of a counted object (low nibble, or 0xF followed by an integer object) and where its
    // content starts.
    std::expected<std::pair<std::uint64_t, std::uint64_t>, PropertyListError> readCount(
        std::uint64_t markerOffset) const;
    std::expected<std::uint64_t, PropertyListError> readReference(std::uint64_t offset) const;
    // Fails unless `length` bytes starting at `offset` lie inside the object region.
    std::expected<void, PropertyListError> require(std::uint64_t offset, std::uint64_t length) const;
    std::expected<void, PropertyListError> charge(std::uint64_t bytes);

    std::span<const std::uint8_t> bytes_;
    Trailer trailer_;
    std::size_t maxDepth_;
    std::vector<std::uint8_t> onPath_;  // containers being read, to refuse cycles
    std::uint64_t budget_;              // bytes left that this decode may still materialise
};

namespace detail {

/// Strict UTF-8 to UTF-16 (no overlongs, no surrogates, nothing above U+10FFFF).
std::expected<std::u16string, PropertyListError> utf16FromUtf8(std::string_view text);
/// UTF-16 to UTF-8; unpaired surrogates are an error.
std::expected<std::string, PropertyListError> utf8FromUtf16(std::u16string_view text);

}  // namespace detail

}  // namespace foundation
