/*
 * Encodes and decodes binary property lists in the bplist00 layout. The writer first flattens a
 * value tree into a numbered object list, sharing equal strings, integers, reals and dates. It
 * then emits the header, the objects, an offset table and a 32-byte trailer whose widths are
 * chosen after counting. The reader validates the trailer and decodes recursively from the top
 * object. Along the way it checks each offset against the object area, rejects a container that
 * reaches itself, limits depth, and charges every node and payload to a budget scaled by input
 * size. UTF-8 and UTF-16 helpers serve both directions and reject malformed sequences.
 */
#include "platform/foundation/PropertyListBinary.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

namespace foundation {
namespace {

using Error = PropertyListError;
using Code = PropertyListError::Code;

// Object markers (high nibble) of bplist00.
constexpr std::uint8_t kMarkerFalse = 0x08;
constexpr std::uint8_t kMarkerTrue = 0x09;
constexpr std::uint8_t kMarkerInt = 0x10;
constexpr std::uint8_t kMarkerReal = 0x20;
constexpr std::uint8_t kMarkerDate = 0x33;
constexpr std::uint8_t kMarkerData = 0x40;
constexpr std::uint8_t kMarkerASCIIString = 0x50;
constexpr std::uint8_t kMarkerUnicodeString = 0x60;
constexpr std::uint8_t kMarkerArray = 0xA0;
constexpr std::uint8_t kMarkerDict = 0xD0;

// The header is the eight magic bytes. The trailer holds six unused bytes, the offset and
// reference widths, and three 8-byte big-endian fields: object count, top object and offset-table
// position.
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;

// Bytes the platform's writer uses for a reference or offset that must hold `value`: the fewest of
// 1, 2, 4 or 8.
std::uint8_t byteCount(std::uint64_t value) {
    // Example: 255 needs 1 byte, 256 needs 2 and 70000 needs 4. Results are always powers of two,
    // which appendInteger relies on to encode the width as a shift count.
    if (value <= 0xFF) return 1;
    if (value <= 0xFFFF) return 2;
    if (value <= 0xFFFFFFFFull) return 4;
    return 8;
}

void appendBigEndian(PropertyListData& out, std::uint64_t value, std::size_t width) {
    // Writes the low `width` bytes of value, most significant first, so 0x1234 at width 2 gives
    // 0x12 then 0x34; bytes above the width are dropped.
    for (std::size_t i = width; i-- > 0;) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t readBigEndian(const std::uint8_t* p, std::size_t width) {
    std::uint64_t value = 0;
    // Callers bounds-check the width bytes first, and since width is at most 8 the value never
    // loses bits.
    for (std::size_t i = 0; i < width; ++i) value = (value << 8) | p[i];
    return value;
}

bool isASCII(std::string_view text) {
    // Empty text counts as ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// ---- writer ----

class Writer {
public:
    // One Writer serves one call: flatten fills objects_ and the sharing maps, then emit
    // serialises them into out_ and moves the result out.
    explicit Writer(std::size_t maxDepth) : maxDepth_(maxDepth) {}

    // The root is flattened first, so it becomes object 0, which emit names as the top object; the
    // returned index is used only to detect an error.
    std::expected<PropertyListData, Error> run(const PropertyListValue& root) {
        auto top = flatten(root, 1);
        if (!top) return std::unexpected(top.error());
        return emit();
    }

private:
    struct Object {
        const PropertyListValue* value = nullptr;  // null for a dictionary key
        const std::string* text = nullptr;         // the text of a string object or key
        std::u16string utf16;                      // non-ASCII text, converted once
        // False when the text has any byte of 0x80 or above; such text is written as UTF-16 from
        // `utf16`.
        bool ascii = true;
        std::vector<std::uint64_t> references;  // containers: keys then values, or elements
    };

    // Keys and string values share one table, so a key and a value with the same text become one
    // object. The first occurrence fixes `value`, which is null for a key, but appendObject writes
    // strings through `text` alone.
    std::expected<std::uint64_t, Error> flattenString(const std::string& text,
                                                      const PropertyListValue* value) {
        if (const auto it = strings_.find(text); it != strings_.end()) return it->second;
        // The map keys are views into the caller's strings, which live in the root tree for the
        // whole write.
        Object object{value, &text, {}, isASCII(text), {}};
        if (!object.ascii) {
            // Non-ASCII text is validated here, so invalid UTF-8 fails the write before anything
            // is emitted.
            auto utf16 = detail::utf16FromUtf8(text);
            if (!utf16) return std::unexpected(utf16.error());
            object.utf16 = std::move(*utf16);
        }
        const std::uint64_t index = objects_.size();
        objects_.push_back(std::move(object));
        strings_.emplace(text, index);
        return index;
    }

    // Shares scalars by a hashable key: a second equal integer, or a real or date with identical
    // bits, reuses the first one's index.
    template <typename Map, typename Key>
    std::uint64_t flattenUnique(Map& map, Key key, const PropertyListValue& value) {
        if (const auto it = map.find(key); it != map.end()) return it->second;
        const std::uint64_t index = objects_.size();
        objects_.push_back(Object{&value, nullptr, {}, true, {}});
        map.emplace(key, index);
        return index;
    }

    // Every value, scalars included, is checked against maxDepth_. The root is depth 1, so with
    // maxDepth_ 1 even a root array holding one integer fails.
    std::expected<std::uint64_t, Error> flatten(const PropertyListValue& value, std::size_t depth) {
        if (depth > maxDepth_) {
            return Error::failure(Code::nestingTooDeep,
                                  fmt::format("more than {} nested containers", maxDepth_));
        }
        switch (value.kind()) {
            case PropertyListValue::Kind::string:
                return flattenString(*value.string(), &value);
            case PropertyListValue::Kind::integer:
                return flattenUnique(integers_, *value.integer(), value);
            // Reals and dates are shared when their bits are equal, so 0.0 and -0.0 stay apart.
            case PropertyListValue::Kind::real:
                return flattenUnique(reals_, std::bit_cast<std::uint64_t>(*value.real()), value);
            case PropertyListValue::Kind::date:
                return flattenUnique(
                    dates_, std::bit_cast<std::uint64_t>(value.date()->timeIntervalSinceReferenceDate()),
                    value);
            case PropertyListValue::Kind::data:
            case PropertyListValue::Kind::boolean: {
                // Data and booleans are never shared, so each occurrence becomes its own object.
                const std::uint64_t index = objects_.size();
                objects_.push_back(Object{&value, nullptr, {}, true, {}});
                return index;
            }
            case PropertyListValue::Kind::array: {
                // The container takes its index before its children, so parents precede children.
                // Its references are stored back through the index because the recursion may
                // reallocate objects_.
                const std::uint64_t index = objects_.size();
                objects_.push_back(Object{&value, nullptr, {}, true, {}});
                std::vector<std::uint64_t> references;
                references.reserve(value.array()->size());
                for (const PropertyListValue& element : *value.array()) {
                    auto reference = flatten(element, depth + 1);
                    // The error is passed up unchanged; objects already pushed are discarded with
                    // the writer.
                    if (!reference) return reference;
                    references.push_back(*reference);
                }
                objects_[index].references = std::move(references);
                return index;
            }
            case PropertyListValue::Kind::dictionary: {
                const std::uint64_t index = objects_.size();
                objects_.push_back(Object{&value, nullptr, {}, true, {}});
                const PropertyListDictionary& dictionary = *value.dictionary();
                std::vector<std::uint64_t> references;
                references.reserve(2 * dictionary.size());
                // All keys first, then all values: the platform's order.
                for (const auto& [key, element] : dictionary) {
                    auto reference = flattenString(key, nullptr);
                    if (!reference) return reference;
                    references.push_back(*reference);
                }
                for (const auto& [key, element] : dictionary) {
                    auto reference = flatten(element, depth + 1);
                    if (!reference) return reference;
                    references.push_back(*reference);
                }
                objects_[index].references = std::move(references);
                return index;
            }
        }
        return Error::failure(Code::unsupportedObject, "unknown value kind");
    }

    void appendMarkerWithCount(std::uint8_t marker, std::uint64_t count) {
        // Counts below 15 fit in the marker's low nibble, and 15 means an integer object with the
        // count follows. For example, an array of 20 elements gives 0xAF, then 0x10 0x14.
        if (count < 15) {
            out_.push_back(static_cast<std::uint8_t>(marker | count));
        } else {
            out_.push_back(static_cast<std::uint8_t>(marker | 0x0F));
            appendInteger(count);
        }
    }

    void appendInteger(std::uint64_t value) {
        // Negative integers are 8 bytes; others take the fewest of 1, 2, 4 and 8 bytes.
        const std::uint8_t width = byteCount(value);
        // countr_zero turns widths 1, 2, 4 and 8 into 0, 1, 2 and 3, the power of two the low
        // nibble holds. For example, 300 is written as 0x11 0x01 0x2C.
        out_.push_back(static_cast<std::uint8_t>(kMarkerInt | std::countr_zero(width)));
        appendBigEndian(out_, value, width);
    }

    void appendObject(const Object& object) {
        // An object with text is a string or a key, whatever its value pointer holds.
        if (object.text != nullptr) {
            if (object.ascii) {
                appendMarkerWithCount(kMarkerASCIIString, object.text->size());
                out_.insert(out_.end(), object.text->begin(), object.text->end());
            } else {
                // A UTF-16 string's count is its code units, not bytes, and a surrogate pair
                // counts as two.
                appendMarkerWithCount(kMarkerUnicodeString, object.utf16.size());
                for (const char16_t unit : object.utf16) appendBigEndian(out_, unit, 2);
            }
            return;
        }
        const PropertyListValue& value = *object.value;
        switch (value.kind()) {
            case PropertyListValue::Kind::integer:
                // The cast keeps the two's-complement bits, so -1 becomes all ones and takes 8
                // bytes.
                appendInteger(static_cast<std::uint64_t>(*value.integer()));
                break;
            case PropertyListValue::Kind::real:
                // Reals are always written as 8-byte doubles, even when a float would hold them.
                out_.push_back(kMarkerReal | 3);
                appendBigEndian(out_, std::bit_cast<std::uint64_t>(*value.real()), 8);
                break;
            case PropertyListValue::Kind::date:
                // A date is the 8-byte bit pattern of its seconds since the reference date, behind
                // a marker with no size nibble.
                out_.push_back(kMarkerDate);
                appendBigEndian(
                    out_, std::bit_cast<std::uint64_t>(value.date()->timeIntervalSinceReferenceDate()), 8);
                break;
            case PropertyListValue::Kind::boolean:
                out_.push_back(*value.boolean() ? kMarkerTrue : kMarkerFalse);
                break;
            case PropertyListValue::Kind::data:
                appendMarkerWithCount(kMarkerData, value.data()->size());
                out_.insert(out_.end(), value.data()->begin(), value.data()->end());
                break;
            case PropertyListValue::Kind::array:
                appendMarkerWithCount(kMarkerArray, object.references.size());
                for (const std::uint64_t reference : object.references) {
                    appendBigEndian(out_, reference, referenceSize_);
                }
                break;
            case PropertyListValue::Kind::dictionary:
                // Dictionaries hold key references followed by value references, so the entry
                // count is half the list.
                appendMarkerWithCount(kMarkerDict, object.references.size() / 2);
                for (const std::uint64_t reference : object.references) {
                    appendBigEndian(out_, reference, referenceSize_);
                }
                break;
            case PropertyListValue::Kind::string:
                break;  // written above through `text`
        }
    }

    PropertyListData emit() {
        // The platform sizes references by the object count and offsets by the offset table's position.
        referenceSize_ = byteCount(objects_.size());
        out_.assign(BinaryPropertyListReader::magic.begin(), BinaryPropertyListReader::magic.end());
        std::vector<std::uint64_t> offsets;
        offsets.reserve(objects_.size());
        for (const Object& object : objects_) {
            // Offsets are recorded in index order as each object is written, so the offset table
            // can be indexed by reference.
            offsets.push_back(out_.size());
            appendObject(object);
        }
        const std::uint64_t tableOffset = out_.size();
        // Every object offset lies before the table, so a width that holds the table's own
        // position holds them all.
        const std::uint8_t offsetSize = byteCount(tableOffset);
        for (const std::uint64_t offset : offsets) appendBigEndian(out_, offset, offsetSize);
        out_.insert(out_.end(), 6, 0);  // five unused bytes and the sort version
        // Together with the three 8-byte fields below, these bytes make up the 32-byte trailer
        // that read parses from the end.
        out_.push_back(offsetSize);
        out_.push_back(referenceSize_);
        appendBigEndian(out_, objects_.size(), 8);
        appendBigEndian(out_, 0, 8);  // the top object is always the first
        appendBigEndian(out_, tableOffset, 8);
        return std::move(out_);
    }

    std::size_t maxDepth_;
    std::vector<Object> objects_;
    // Keyed by views into the value tree's strings, so the tree must outlive the flatten and emit
    // steps.
    std::unordered_map<std::string_view, std::uint64_t> strings_;
    std::unordered_map<std::int64_t, std::uint64_t> integers_;
    // Keyed by bit pattern, so NaNs with the same bits are shared as well.
    std::unordered_map<std::uint64_t, std::uint64_t> reals_;
    std::unordered_map<std::uint64_t, std::uint64_t> dates_;
    std::uint8_t referenceSize_ = 1;
    PropertyListData out_;
};

}  // namespace

std::expected<PropertyListData, PropertyListError> BinaryPropertyListWriter::write(
    const PropertyListValue& root, std::size_t maxDepth) {
    // A fresh Writer per call keeps sharing tables and output from carrying over between writes.
    return Writer(maxDepth).run(root);
}

// ---- reader ----

namespace {

// A decode may materialise a fixed allowance plus this many bytes per input byte (texts shared by many
// dictionaries legitimately expand; a reference bomb does not get far), and never more than the cap.
constexpr std::uint64_t kBudgetAllowance = 1u << 20;
constexpr std::uint64_t kBudgetPerInputByte = 64;
constexpr std::uint64_t kBudgetCap = 512u << 20;
// What one materialised node costs besides its payload.
constexpr std::uint64_t kNodeCost = sizeof(PropertyListValue);

}  // namespace

// Budget example: a 10,000-byte input allows 1,048,576 + 640,000 = 1,688,576 bytes, and from
// 8,372,224 input bytes on, the 512 MiB cap applies. onPath_ holds one flag per object, and read
// has already bounded objectCount by the table size, so it is never larger than the input.
BinaryPropertyListReader::BinaryPropertyListReader(std::span<const std::uint8_t> bytes, Trailer trailer,
                                                   std::size_t maxDepth)
    : bytes_(bytes),
      trailer_(trailer),
      maxDepth_(maxDepth),
      onPath_(trailer.objectCount, 0),
      budget_(std::min<std::uint64_t>(kBudgetCap, kBudgetAllowance + kBudgetPerInputByte * bytes.size())) {}

std::expected<PropertyListValue, PropertyListError> BinaryPropertyListReader::read(
    std::span<const std::uint8_t> bytes, std::size_t maxDepth) {
    // The 42-byte minimum leaves room for the header, the trailer, at least one object byte and at
    // least one offset-table byte.
    if (bytes.size() < kHeaderSize + kTrailerSize + 2) {
        return Error::failure(Code::truncated,
                              fmt::format("{} bytes cannot hold a header and a trailer", bytes.size()));
    }
    if (std::memcmp(bytes.data(), magic.data(), magic.size()) != 0) {
        return Error::failure(Code::notPropertyList, "missing bplist00 header");
    }
    // The trailer is the last 32 bytes, and its first six bytes are ignored.
    const std::uint8_t* t = bytes.data() + bytes.size() - kTrailerSize;
    Trailer trailer;
    trailer.offsetSize = t[6];
    trailer.referenceSize = t[7];
    trailer.objectCount = readBigEndian(t + 8, 8);
    trailer.topObject = readBigEndian(t + 16, 8);
    trailer.offsetTableOffset = readBigEndian(t + 24, 8);

    if (trailer.offsetSize < 1 || trailer.offsetSize > 8 || trailer.referenceSize < 1 ||
        trailer.referenceSize > 8) {
        return Error::failure(Code::invalidTrailer, fmt::format("offset size {} and reference size {}",
                                                                trailer.offsetSize, trailer.referenceSize));
    }
    const std::uint64_t trailerStart = bytes.size() - kTrailerSize;
    // The table must start after at least one object byte and before the trailer.
    if (trailer.offsetTableOffset <= kHeaderSize || trailer.offsetTableOffset >= trailerStart) {
        return Error::failure(Code::offsetOutOfRange,
                              fmt::format("offset table at {} outside {}..{}", trailer.offsetTableOffset,
                                          kHeaderSize + 1, trailerStart));
    }
    // Division bounds the count without overflow: a 100-byte table with 2-byte offsets admits at
    // most 50 objects.
    if (trailer.objectCount == 0 ||
        trailer.objectCount > (trailerStart - trailer.offsetTableOffset) / trailer.offsetSize) {
        return Error::failure(Code::invalidTrailer,
                              fmt::format("{} objects do not fit an offset table of {} bytes",
                                          trailer.objectCount, trailerStart - trailer.offsetTableOffset));
    }
    if (trailer.topObject >= trailer.objectCount) {
        return Error::failure(Code::offsetOutOfRange, fmt::format("top object {} of {} objects",
                                                                  trailer.topObject, trailer.objectCount));
    }
    // Decoding starts from the top object at depth 1, and every object offset and length is still
    // checked as it is read.
    BinaryPropertyListReader reader(bytes, trailer, maxDepth);
    return reader.readObject(trailer.topObject, 1);
}

// The test uses a subtraction so that offset plus length cannot wrap. A zero length exactly at the
// end of the objects passes.
std::expected<void, PropertyListError> BinaryPropertyListReader::require(std::uint64_t offset,
                                                                         std::uint64_t length) const {
    // Objects live between the header and the offset table.
    if (offset < kHeaderSize || offset > trailer_.offsetTableOffset ||
        length > trailer_.offsetTableOffset - offset) {
        return Error::failure(Code::truncated,
                              fmt::format("{} bytes at offset {} run past the objects (which end at {})",
                                          length, offset, trailer_.offsetTableOffset));
    }
    return {};
}

std::expected<void, PropertyListError> BinaryPropertyListReader::charge(std::uint64_t bytes) {
    // Charges are never refunded. A subtree referenced many times pays on each visit, which is
    // what stops reference bombs.
    if (bytes > budget_) {
        return Error::failure(Code::tooLarge, "the objects expand far beyond the size of the data");
    }
    budget_ -= bytes;
    return {};
}

std::expected<std::uint64_t, PropertyListError> BinaryPropertyListReader::objectOffset(
    std::uint64_t reference) const {
    if (reference >= trailer_.objectCount) {
        return Error::failure(Code::offsetOutOfRange, fmt::format("reference {} to one of {} objects",
                                                                  reference, trailer_.objectCount));
    }
    // The entry lies inside the table because reference is below objectCount, and read checked
    // that objectCount entries fit before the trailer.
    const std::uint8_t* entry = bytes_.data() + trailer_.offsetTableOffset + reference * trailer_.offsetSize;
    const std::uint64_t offset = readBigEndian(entry, trailer_.offsetSize);
    // An offset must point at an object byte, so reading the marker there is always in bounds.
    if (offset < kHeaderSize || offset >= trailer_.offsetTableOffset) {
        return Error::failure(Code::offsetOutOfRange,
                              fmt::format("object {} at offset {} outside {}..{}", reference, offset,
                                          kHeaderSize, trailer_.offsetTableOffset - 1));
    }
    return offset;
}

std::expected<std::uint64_t, PropertyListError> BinaryPropertyListReader::readReference(
    std::uint64_t offset) const {
    if (auto ok = require(offset, trailer_.referenceSize); !ok) return std::unexpected(ok.error());
    return readBigEndian(bytes_.data() + offset, trailer_.referenceSize);
}

std::expected<std::pair<std::uint64_t, std::uint64_t>, PropertyListError> BinaryPropertyListReader::readCount(
    std::uint64_t markerOffset) const {
    // objectOffset has already checked the marker byte. For example, 0x5F 0x10 0x14 gives a count
    // of 20, with content starting right after the 0x14.
    const std::uint8_t low = bytes_[markerOffset] & 0x0F;
    if (low != 0x0F) return std::pair<std::uint64_t, std::uint64_t>{low, markerOffset + 1};
    const std::uint64_t intOffset = markerOffset + 1;
    if (auto ok = require(intOffset, 1); !ok) return std::unexpected(ok.error());
    const std::uint8_t intMarker = bytes_[intOffset];
    // Only 1-, 2-, 4- and 8-byte integers are accepted as counts, so a 16-byte count is rejected.
    if ((intMarker & 0xF0) != kMarkerInt || (intMarker & 0x0F) > 3) {
        return Error::failure(Code::invalidObject,
                              fmt::format("count at offset {} is not an integer", intOffset));
    }
    const std::uint64_t width = 1u << (intMarker & 0x0F);
    if (auto ok = require(intOffset + 1, width); !ok) return std::unexpected(ok.error());
    return std::pair<std::uint64_t, std::uint64_t>{readBigEndian(bytes_.data() + intOffset + 1, width),
                                                   intOffset + 1 + width};
}

std::expected<PropertyListValue, PropertyListError> BinaryPropertyListReader::readObject(
    std::uint64_t reference, std::size_t depth) {
    if (depth > maxDepth_) {
        return Error::failure(Code::nestingTooDeep, fmt::format("more than {} nested containers", maxDepth_));
    }
    auto offsetOrError = objectOffset(reference);
    if (!offsetOrError) return std::unexpected(offsetOrError.error());
    const std::uint64_t offset = *offsetOrError;
    // Every visited object, scalar or container, costs one node before its payload is checked.
    if (auto ok = charge(kNodeCost); !ok) return std::unexpected(ok.error());
    const std::uint8_t marker = bytes_[offset];
    const std::uint8_t* content = bytes_.data() + offset + 1;

    switch (marker & 0xF0) {
        case 0x00:
            if (marker == kMarkerFalse) return PropertyListValue(false);
            if (marker == kMarkerTrue) return PropertyListValue(true);
            // In this group only the two booleans decode. 0x00 and 0x0F are reported as
            // unsupported, and any other low nibble as invalid.
            return Error::failure(
                marker == 0x00 || marker == 0x0F ? Code::unsupportedObject : Code::invalidObject,
                fmt::format("marker 0x{:02x} at offset {}", marker, offset));
        case kMarkerInt: {
            const std::uint8_t power = marker & 0x0F;
            // Powers 0 to 4 give widths of 1, 2, 4, 8 and 16 bytes.
            if (power > 4)
                return Error::failure(Code::invalidObject, fmt::format("integer marker 0x{:02x}", marker));
            const std::uint64_t width = 1u << power;
            if (auto ok = require(offset + 1, width); !ok) return std::unexpected(ok.error());
            if (width == 16) {
                // 128-bit integers hold 64-bit values written by tools that go through unsigned types.
                const std::uint64_t high = readBigEndian(content, 8);
                const std::uint64_t low = readBigEndian(content + 8, 8);
                // A 128-bit value fits when it is non-negative below 2^63, or when its high half
                // is all ones and the low half's top bit is set, a sign-extended negative. All
                // ones in both halves reads as -1.
                const bool fits = (high == 0 && low <= static_cast<std::uint64_t>(
                                                           std::numeric_limits<std::int64_t>::max())) ||
                                  (high == ~0ull && (low >> 63) == 1);
                if (!fits)
                    return Error::failure(Code::integerOutOfRange,
                                          fmt::format("128-bit integer at offset {}", offset));
                return PropertyListValue(static_cast<std::int64_t>(low));
            }
            // 1, 2 and 4 bytes are unsigned; 8 bytes are two's complement.
            const std::uint64_t raw = readBigEndian(content, width);
            // Example: 0x10 0xFF gives 255, while 0x13 followed by eight 0xFF bytes gives -1.
            return PropertyListValue(static_cast<std::int64_t>(raw));
        }
        case kMarkerReal: {
            // Low nibble 2 is a 4-byte float, widened exactly to double. Nibble 3 is an 8-byte
            // double, and any other size is rejected.
            if (marker == (kMarkerReal | 2)) {
                if (auto ok = require(offset + 1, 4); !ok) return std::unexpected(ok.error());
                return PropertyListValue(static_cast<double>(
                    std::bit_cast<float>(static_cast<std::uint32_t>(readBigEndian(content, 4)))));
            }
            if (marker == (kMarkerReal | 3)) {
                if (auto ok = require(offset + 1, 8); !ok) return std::unexpected(ok.error());
                return PropertyListValue(std::bit_cast<double>(readBigEndian(content, 8)));
            }
            return Error::failure(Code::invalidObject, fmt::format("real marker 0x{:02x}", marker));
        }
        case 0x30: {
            // Only the exact date marker is accepted; every other low nibble in this group is
            // invalid.
            if (marker != kMarkerDate)
                return Error::failure(Code::invalidObject, fmt::format("date marker 0x{:02x}", marker));
            if (auto ok = require(offset + 1, 8); !ok) return std::unexpected(ok.error());
            return PropertyListValue(PropertyListDate{std::bit_cast<double>(readBigEndian(content, 8))});
        }
        case kMarkerData:
        case kMarkerASCIIString:
        case kMarkerUnicodeString: {
            auto count = readCount(offset);
            if (!count) return std::unexpected(count.error());
            const auto [length, start] = *count;
            const bool unicode = (marker & 0xF0) == kMarkerUnicodeString;
            // Keeps 2 * length from wrapping before the byte length is derived.
            if (unicode && length > std::numeric_limits<std::uint64_t>::max() / 2) {
                return Error::failure(Code::truncated, "text longer than the data");
            }
            const std::uint64_t byteLength = unicode ? 2 * length : length;
            // The payload must lie inside the object area before anything is copied or charged.
            if (auto ok = require(start, byteLength); !ok) return std::unexpected(ok.error());
            // UTF-16 may grow by half when turned into UTF-8.
            if (auto ok = charge(unicode ? length * 3 : byteLength); !ok) return std::unexpected(ok.error());
            const std::uint8_t* begin = bytes_.data() + start;
            // Data is copied byte for byte, with no decoding.
            if ((marker & 0xF0) == kMarkerData)
                return PropertyListValue(PropertyListData(begin, begin + byteLength));
            if (!unicode) {
                std::string text(reinterpret_cast<const char*>(begin), byteLength);
                // Text under the ASCII marker that holds a byte of 0x80 or above is rejected, not
                // reinterpreted.
                if (!isASCII(text)) {
                    return Error::failure(Code::invalidString,
                                          fmt::format("non-ASCII byte in ASCII text at offset {}", offset));
                }
                return PropertyListValue(std::move(text));
            }
            std::u16string units(length, u'\0');
            // Each code unit is a big-endian 16-bit value.
            for (std::uint64_t i = 0; i < length; ++i) {
                units[i] = static_cast<char16_t>(readBigEndian(begin + 2 * i, 2));
            }
            // An unpaired surrogate fails the whole decode with invalidString.
            auto text = detail::utf8FromUtf16(units);
            if (!text) return std::unexpected(text.error());
            return PropertyListValue(std::move(*text));
        }
        case kMarkerArray:
        case kMarkerDict: {
            const bool isDictionary = (marker & 0xF0) == kMarkerDict;
            auto count = readCount(offset);
            if (!count) return std::unexpected(count.error());
            const auto [length, start] = *count;
            const std::uint64_t references = isDictionary ? 2 * length : length;
            // The first test keeps references * referenceSize below 2^64 (at most 2 * length * 8).
            // The second is a quick bound before require checks the exact span.
            if (length > std::numeric_limits<std::uint64_t>::max() / 16 ||
                references * trailer_.referenceSize > trailer_.offsetTableOffset) {
                return Error::failure(Code::truncated,
                                      fmt::format("container of {} entries at offset {}", length, offset));
            }
            if (auto ok = require(start, references * trailer_.referenceSize); !ok) {
                return std::unexpected(ok.error());
            }
            // onPath_ marks only the containers on the current descent. An object shared by two
            // siblings therefore decodes twice, but a container that reaches itself fails.
            if (onPath_[reference]) {
                return Error::failure(Code::cyclicReference,
                                      fmt::format("object {} contains itself", reference));
            }
            onPath_[reference] = 1;
            struct Unmark {  // also on every early return below
                std::vector<std::uint8_t>& path;
                std::uint64_t reference;
                ~Unmark() { path[reference] = 0; }
            } unmark{onPath_, reference};

            if (!isDictionary) {
                PropertyListArray elements;
                // The reserve is bounded because the check above placed all length references
                // inside the object area.
                elements.reserve(length);
                for (std::uint64_t i = 0; i < length; ++i) {
                    auto elementReference = readReference(start + i * trailer_.referenceSize);
                    if (!elementReference) return std::unexpected(elementReference.error());
                    auto element = readObject(*elementReference, depth + 1);
                    if (!element) return element;
                    elements.push_back(std::move(*element));
                }
                return PropertyListValue(std::move(elements));
            }

            std::vector<PropertyListDictionary::Entry> entries;
            entries.reserve(length);
            for (std::uint64_t i = 0; i < length; ++i) {
                // Key references come first and value references follow after all of them,
                // matching the writer's layout.
                auto keyReference = readReference(start + i * trailer_.referenceSize);
                if (!keyReference) return std::unexpected(keyReference.error());
                // For example, with length 2 the value of entry 0 is in reference slot 2 and that
                // of entry 1 in slot 3.
                auto valueReference = readReference(start + (length + i) * trailer_.referenceSize);
                if (!valueReference) return std::unexpected(valueReference.error());
                auto key = readObject(*keyReference, depth + 1);
                if (!key) return key;
                // Every key must decode to a string; any other kind fails the whole read.
                if (key->string() == nullptr) {
                    return Error::failure(Code::invalidKey, fmt::format("a {} used as a dictionary key",
                                                                        toString(key->kind())));
                }
                auto value = readObject(*valueReference, depth + 1);
                if (!value) return value;
                entries.emplace_back(std::move(*key->string()), std::move(*value));
            }
            // A repeated key keeps its first place and its last value.
            PropertyListDictionary dictionary(std::move(entries));
            return PropertyListValue(std::move(dictionary));
        }
        default:
            // 0x7 (UTF-8 text of later formats), 0x8 (UID), 0xC (set) and the unassigned markers.
            return Error::failure((marker & 0xF0) == 0x80 || (marker & 0xF0) == 0xC0 ? Code::unsupportedObject
                                                                                     : Code::invalidObject,
                                  fmt::format("marker 0x{:02x} at offset {}", marker, offset));
    }
}

// ---- text ----

namespace detail {

// Decodes one code point per step. The lead byte's high bits give the sequence length, and each
// continuation byte adds six bits.
std::expected<std::u16string, PropertyListError> utf16FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::uint32_t codePoint = 0;
        std::size_t length = 0;
        // `minimum` rejects overlong forms: 0xC0 0x80 decodes to 0, which is below the 0x80 a
        // two-byte form requires.
        std::uint32_t minimum = 0;
        if (lead < 0x80) {
            codePoint = lead;
            length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            codePoint = lead & 0x1F;
            length = 2;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            codePoint = lead & 0x0F;
            length = 3;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            codePoint = lead & 0x07;
            length = 4;
            minimum = 0x10000;
        } else {
            return Error::failure(Code::invalidString, fmt::format("invalid UTF-8 lead byte at {}", i));
        }
        // The check subtracts so that a sequence cut off by the end of the text cannot be read
        // past the end.
        if (length > text.size() - i)
            return Error::failure(Code::invalidString, fmt::format("UTF-8 cut short at {}", i));
        for (std::size_t k = 1; k < length; ++k) {
            // Each continuation byte must have the form 10xxxxxx; otherwise the text is invalid at
            // the sequence's start.
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return Error::failure(Code::invalidString, fmt::format("invalid UTF-8 at {}", i));
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Surrogate code points and values above 0x10FFFF are not valid scalar values, so they are
        // rejected even when well formed.
        if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return Error::failure(Code::invalidString, fmt::format("invalid UTF-8 sequence at {}", i));
        }
        // Supplementary code points become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // which gives 0xD800 + 0x3D and 0xDC00 + 0x200.
        if (codePoint >= 0x10000) {
            codePoint -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(codePoint));
        }
        i += length;
    }
    return out;
}

// Reserves three bytes per unit. That is enough, because a surrogate pair's two units yield four
// bytes.
std::expected<std::string, PropertyListError> utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t codePoint = text[i];
        // A high surrogate must be followed by a low one. 0xD83D 0xDE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600.
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
                return Error::failure(Code::invalidString, fmt::format("unpaired UTF-16 surrogate at {}", i));
            }
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) {
            // A low surrogate with no high one before it is rejected.
            return Error::failure(Code::invalidString, fmt::format("unpaired UTF-16 surrogate at {}", i));
        }
        // Encodes in 1 to 4 bytes by range. For example, 0xE9 becomes 0xC3 0xA9.
        if (codePoint < 0x80) {
            out.push_back(static_cast<char>(codePoint));
        } else if (codePoint < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
            out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        } else if (codePoint < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
            out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
            out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        }
    }
    return out;
}

}  // namespace detail
}  // namespace foundation
