#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/PropertyList.hpp"

namespace foundation {

/// Why a property list could not be read or written. `description()` is the text callers log or
/// carry on (the stored-record errors quote it).
struct PropertyListError {
    enum class Code {
        notPropertyList,    // neither bplist00 nor XML
        truncated,          // shorter than its header and trailer, or an object runs past its region
        invalidTrailer,     // trailer fields that no writer produces (zero sizes, object count too big)
        offsetOutOfRange,   // an object offset or reference outside the data
        invalidObject,      // an unknown or malformed object marker
        cyclicReference,    // a container that contains itself
        nestingTooDeep,     // deeper than `PropertyListSerialization::maximumDepth`
        tooLarge,           // decoding would materialise far more than the input holds
        invalidString,      // text that is not ASCII / UTF-16 / UTF-8 as its marker claims
        invalidKey,         // a dictionary key that is not text
        integerOutOfRange,  // an integer outside 64 signed bits
        unsupportedObject,  // null, set, UID and other objects the value type cannot hold
        invalidXML,         // an XML property list the parser rejects
    };

    Code code;
    std::string detail;

    std::string description() const;
    /// The failed outcome of a reading or writing step.
    static std::unexpected<PropertyListError> failure(Code code, std::string detail) {
        return std::unexpected(PropertyListError{code, std::move(detail)});
    }
    friend bool operator==(const PropertyListError&, const PropertyListError&) = default;
};

std::string_view toString(PropertyListError::Code code) noexcept;

/// Reads and writes whole property lists. Writing produces bplist00 laid out exactly as the platform's
/// property-list encoder lays it out (objects in pre-order with a dictionary's keys before its values;
/// equal texts, numbers and dates written once; minimal reference and offset widths), so stored records
/// match the platform's byte for byte. Reading accepts any conforming bplist00 or XML property list and
/// treats the bytes as hostile: every offset is checked, depth is bounded, cycles are refused and the
/// memory a decode may materialise is bounded by the input's size.
class PropertyListSerialization {
public:
    /// Deepest nesting of containers read or written (the top object is depth 1).
    static constexpr std::size_t maximumDepth = 512;

    static std::expected<PropertyListData, PropertyListError> data(const PropertyListValue& value);

    static std::expected<PropertyListValue, PropertyListError> propertyList(
        std::span<const std::uint8_t> bytes);
    static std::expected<PropertyListValue, PropertyListError> propertyList(std::string_view bytes);

    /// Checks what `data` would refuse (texts that are not valid UTF-8, nesting beyond the maximum)
    /// without encoding.
    static std::expected<void, PropertyListError> validate(const PropertyListValue& value);
};

}  // namespace foundation
