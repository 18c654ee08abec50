#include "PrivateSide/Common/Storage/StoredProperty.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/foundation/PropertyListSerialization.hpp"
#include "platform/foundation/StringUnicode.hpp"

namespace tvm {

namespace {

using foundation::PropertyListDictionary;
using foundation::PropertyListSerialization;
using foundation::PropertyListValue;

constexpr std::string_view kTypeKey = "type";
constexpr std::string_view kValueKey = "value";

std::string_view withArticle(PropertyListValue::Kind kind) {
    switch (kind) {
        case PropertyListValue::Kind::dictionary:
            return "a dictionary";
        case PropertyListValue::Kind::array:
            return "an array";
        case PropertyListValue::Kind::string:
            return "a string";
        case PropertyListValue::Kind::data:
            return "data";
        case PropertyListValue::Kind::integer:
            return "an integer";
        case PropertyListValue::Kind::real:
            return "a real";
        case PropertyListValue::Kind::boolean:
            return "a boolean";
        case PropertyListValue::Kind::date:
            return "a date";
    }
    return "an unknown object";
}

std::string typeMismatchText(std::string_view expected, std::string_view at, const PropertyListValue& found) {
    return "Expected to decode " + std::string(expected) + " at \"" + std::string(at) + "\" but found " +
           std::string(withArticle(found.kind())) + " instead.";
}

std::string noValueText(std::string_view key) {
    return "No value associated with key \"" + std::string(key) + "\".";
}

// What the platform's decoder accepts for each value type.
std::optional<std::string> readValue(const PropertyListValue& v, std::type_identity<std::string>) {
    if (const auto* s = v.string()) return *s;
    return std::nullopt;
}
std::optional<bool> readValue(const PropertyListValue& v, std::type_identity<bool>) {
    if (const auto* b = v.boolean()) return *b;
    return std::nullopt;
}
std::optional<double> readValue(const PropertyListValue& v, std::type_identity<double>) {
    if (const auto* r = v.real()) return *r;
    // The platform's decoder also takes an integer for a floating-point number, when the number keeps
    // its exact value (another writer may have stored 3 as an integer).
    if (const auto* i = v.integer()) {
        const double d = static_cast<double>(*i);
        if (foundation::truncatedToInt64(d) == *i) return d;
    }
    return std::nullopt;
}
std::optional<foundation::Date> readValue(const PropertyListValue& v, std::type_identity<foundation::Date>) {
    if (const auto* d = v.date()) return *d;
    return std::nullopt;
}

std::string_view valueDescription(std::type_identity<std::string>) {
    return "a string";
}
std::string_view valueDescription(std::type_identity<bool>) {
    return "a boolean";
}
std::string_view valueDescription(std::type_identity<double>) {
    return "a 64-bit real";
}
std::string_view valueDescription(std::type_identity<foundation::Date>) {
    return "a date";
}

template <StoredValue T>
std::expected<foundation::PropertyListData, PersistedStorageError> encodeStoredPropertyInGeneral(
    const T& value) {
    // Inserted in this order because the writer numbers objects as it meets them: "type" before "value",
    // as the platform's encoder lays the record out.
    PropertyListDictionary record;
    record.set(std::string(kTypeKey), PropertyListValue(StoredPropertyType<T>::name));
    record.set(std::string(kValueKey), PropertyListValue(value));
    auto bytes = PropertyListSerialization::data(PropertyListValue(std::move(record)));
    if (!bytes) {
        return std::unexpected(
            PersistedStorageError::coding("The record could not be encoded: " + bytes.error().description()));
    }
    return std::move(*bytes);
}

// ---- the record's own layout, written and read without building a property list ----
//
// A record as the platform's encoder lays it out: "bplist00"; five objects (the dictionary with the
// references 1 to 4, "type", "value", the type name, the value), one-byte references; the offset table;
// the trailer. What this layout cannot hold (a string value that is not ASCII or that repeats one of the
// record's own texts, which the encoder would share) goes through the general encoder, and what does
// not read as exactly this layout goes through the general decoder, so both answer as before.

constexpr std::uint8_t kDictionaryOfTwo = 0xD2;
constexpr std::uint8_t kAsciiMarker = 0x50;
constexpr std::uint8_t kIntegerMarker = 0x10;
constexpr std::uint8_t kFalse = 0x08;
constexpr std::uint8_t kTrue = 0x09;
constexpr std::uint8_t kReal64 = 0x23;
constexpr std::uint8_t kDate = 0x33;
constexpr std::size_t kObjects = 5;
constexpr std::size_t kTrailerBytes = 32;
constexpr std::string_view kMagic = "bplist00";

using foundation::isAscii;

std::size_t widthFor(std::uint64_t value) {
    if (value <= 0xFF) return 1;
    if (value <= 0xFFFF) return 2;
    if (value <= 0xFFFFFFFFull) return 4;
    return 8;
}

/// Writes a record into a buffer sized for it beforehand: the record is written on the host's thread at
/// every property call, so byte by byte into a growing vector cost more than the rest of the call.
class RecordWriter {
public:
    explicit RecordWriter(std::uint8_t* at) : at_(at) {}

    std::uint8_t* position() const { return at_; }

    void byte(std::uint8_t value) { *at_++ = value; }

    void bytes(std::string_view text) {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }

    void bigEndian(std::uint64_t value, std::size_t width) {
        for (std::size_t i = width; i-- > 0;) *at_++ = static_cast<std::uint8_t>(value >> (8 * i));
    }

    void ascii(std::string_view text) {
        if (text.size() < 15) {
            byte(static_cast<std::uint8_t>(kAsciiMarker | text.size()));
        } else {
            byte(kAsciiMarker | 0x0F);
            const std::size_t width = widthFor(text.size());
            byte(static_cast<std::uint8_t>(kIntegerMarker | std::countr_zero(width)));
            bigEndian(text.size(), width);
        }
        bytes(text);
    }

    void value(const std::string& text) { ascii(text); }
    void value(bool flag) { byte(flag ? kTrue : kFalse); }
    void value(double number) {
        byte(kReal64);
        bigEndian(std::bit_cast<std::uint64_t>(number), 8);
    }
    void value(const foundation::Date& date) {
        byte(kDate);
        bigEndian(std::bit_cast<std::uint64_t>(date.timeIntervalSinceReferenceDate()), 8);
    }

private:
    std::uint8_t* at_;
};

/// The bytes `RecordWriter::ascii` writes for `text`.
std::size_t asciiSize(std::string_view text) {
    return text.size() < 15 ? 1 + text.size() : 2 + widthFor(text.size()) + text.size();
}

template <StoredValue T>
std::size_t valueSize(const T& value) {
    if constexpr (std::same_as<T, std::string>) {
        return asciiSize(value);
    } else if constexpr (std::same_as<T, bool>) {
        return 1;
    } else {
        return 9;
    }
}

template <StoredValue T>
bool fitsOwnLayout(const T& value) {
    if constexpr (std::same_as<T, std::string>) {
        return isAscii(value) && value != kTypeKey && value != kValueKey &&
               value != StoredPropertyType<T>::name;
    } else {
        return true;
    }
}

template <StoredValue T>
foundation::PropertyListData encodeOwnLayout(const T& value) {
    constexpr std::string_view typeName = StoredPropertyType<T>::name;
    const std::size_t table = kMagic.size() + 5 + asciiSize(kTypeKey) + asciiSize(kValueKey) +
                              asciiSize(typeName) + valueSize(value);
    const std::size_t offsetWidth = widthFor(table);
    foundation::PropertyListData out(table + kObjects * offsetWidth + kTrailerBytes);
    RecordWriter writer(out.data());
    const auto offset = [&] { return static_cast<std::uint64_t>(writer.position() - out.data()); };
    writer.bytes(kMagic);
    std::array<std::uint64_t, kObjects> offsets{};
    offsets[0] = offset();
    writer.byte(kDictionaryOfTwo);
    for (std::uint8_t reference = 1; reference < kObjects; ++reference) writer.byte(reference);
    offsets[1] = offset();
    writer.ascii(kTypeKey);
    offsets[2] = offset();
    writer.ascii(kValueKey);
    offsets[3] = offset();
    writer.ascii(typeName);
    offsets[4] = offset();
    writer.value(value);
    for (const std::uint64_t at : offsets) writer.bigEndian(at, offsetWidth);
    for (int i = 0; i < 6; ++i) writer.byte(0);
    writer.byte(static_cast<std::uint8_t>(offsetWidth));
    writer.byte(1);  // reference width
    writer.bigEndian(kObjects, 8);
    writer.bigEndian(0, 8);  // the top object
    writer.bigEndian(table, 8);
    return out;
}

std::uint64_t getBigEndian(const std::uint8_t* p, std::size_t width) {
    if (width == 8 && std::endian::native == std::endian::little) {  // the trailer's three numbers
        std::uint64_t value = 0;
        std::memcpy(&value, p, sizeof value);
        return __builtin_bswap64(value);
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = (value << 8) | p[i];
    return value;
}

/// Reads the record's own layout; nothing when the bytes are laid out any other way, or name another
/// type: the general decoder then answers (and words any error).
template <StoredValue T>
std::optional<T> decodeOwnLayout(std::span<const std::uint8_t> bytes) {
    // The record is outside input (another writer, a damaged file): every size it states is checked
    // against its bytes before use, by comparisons that cannot wrap.
    if (bytes.size() < kMagic.size() + kTrailerBytes) return std::nullopt;
    if (!std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) return std::nullopt;
    const std::uint8_t* trailer = bytes.data() + bytes.size() - kTrailerBytes;
    const std::size_t offsetWidth = trailer[6];
    if (trailer[7] != 1 || getBigEndian(trailer + 8, 8) != kObjects || getBigEndian(trailer + 16, 8) != 0)
        return std::nullopt;
    if (offsetWidth != 1 && offsetWidth != 2 && offsetWidth != 4 && offsetWidth != 8) return std::nullopt;
    // The offset table sits right before the trailer and after the objects, which follow the magic.
    const std::size_t tableBytes = kObjects * offsetWidth;
    if (bytes.size() - kMagic.size() - kTrailerBytes < tableBytes) return std::nullopt;
    const std::size_t table = bytes.size() - kTrailerBytes - tableBytes;
    if (getBigEndian(trailer + 24, 8) != table) return std::nullopt;
    std::array<std::uint64_t, kObjects> offsets{};
    for (std::size_t i = 0; i < kObjects; ++i)
        offsets[i] = getBigEndian(bytes.data() + table + i * offsetWidth, offsetWidth);
    // The objects lie one after another, each ending where the next begins.
    const auto object = [&](std::size_t i) -> std::span<const std::uint8_t> {
        const std::uint64_t end = i + 1 < kObjects ? offsets[i + 1] : table;
        if (offsets[i] >= end || end > table) return {};
        return bytes.subspan(offsets[i], end - offsets[i]);
    };
    // The bytes of a text object whose marker says ASCII; whether they are is for the caller to check
    // (a comparison with one of the record's own ASCII names checks it too).
    const auto text = [](std::span<const std::uint8_t> o) -> std::optional<std::string_view> {
        if (o.empty() || (o[0] & 0xF0) != kAsciiMarker) return std::nullopt;
        std::size_t length = o[0] & 0x0F;
        std::size_t start = 1;
        if (length == 0x0F) {
            if (o.size() < 2 || (o[1] & 0xF0) != kIntegerMarker) return std::nullopt;
            const std::size_t width = std::size_t{1} << (o[1] & 0x0F);
            if (width > 8 || o.size() < 2 + width) return std::nullopt;
            length = getBigEndian(o.data() + 2, width);
            start = 2 + width;
        }
        if (o.size() - start != length) return std::nullopt;
        return std::string_view(reinterpret_cast<const char*>(o.data() + start), length);
    };
    const auto dictionary = object(0);
    if (offsets[0] != kMagic.size() || dictionary.size() != 5 || dictionary[0] != kDictionaryOfTwo ||
        dictionary[1] != 1 || dictionary[2] != 2 || dictionary[3] != 3 || dictionary[4] != 4)
        return std::nullopt;
    if (text(object(1)) != kTypeKey || text(object(2)) != kValueKey ||
        text(object(3)) != StoredPropertyType<T>::name)
        return std::nullopt;
    const auto stored = object(4);
    if constexpr (std::same_as<T, std::string>) {
        const auto value = text(stored);
        if (!value || !isAscii(*value)) return std::nullopt;
        return std::string(*value);
    } else if constexpr (std::same_as<T, bool>) {
        if (stored.size() != 1 || (stored[0] != kTrue && stored[0] != kFalse)) return std::nullopt;
        return stored[0] == kTrue;
    } else if constexpr (std::same_as<T, double>) {
        if (stored.size() != 9 || stored[0] != kReal64) return std::nullopt;
        return std::bit_cast<double>(getBigEndian(stored.data() + 1, 8));
    } else {
        if (stored.size() != 9 || stored[0] != kDate) return std::nullopt;
        return foundation::Date(std::bit_cast<double>(getBigEndian(stored.data() + 1, 8)));
    }
}

}  // namespace

template <StoredValue T>
std::expected<T, PersistedStorageError> decodeStoredPropertyInGeneral(std::span<const std::uint8_t> bytes) {
    constexpr std::string_view requested = StoredPropertyType<T>::name;
    const auto parsed = PropertyListSerialization::propertyList(bytes);
    if (!parsed) {
        return std::unexpected(PersistedStorageError::coding("The record is not a valid property list: " +
                                                             parsed.error().description()));
    }
    const PropertyListDictionary* record = parsed->dictionary();
    if (record == nullptr) {
        return std::unexpected(PersistedStorageError::coding("Expected to decode a dictionary but found " +
                                                             std::string(withArticle(parsed->kind())) +
                                                             " instead."));
    }
    const PropertyListValue* type = record->find(kTypeKey);
    if (type == nullptr) return std::unexpected(PersistedStorageError::coding(noValueText(kTypeKey)));
    const std::string* typeName = type->string();
    if (typeName == nullptr) {
        return std::unexpected(PersistedStorageError::coding(typeMismatchText("a string", kTypeKey, *type)));
    }
    // Another type name wins over an unreadable value: the caller learns what the record really is.
    if (*typeName != requested) {
        return std::unexpected(PersistedStorageError::typeMismatch(std::string(requested), *typeName));
    }
    const PropertyListValue* stored = record->find(kValueKey);
    if (stored == nullptr) return std::unexpected(PersistedStorageError::coding(noValueText(kValueKey)));
    auto value = readValue(*stored, std::type_identity<T>{});
    if (!value) {
        return std::unexpected(PersistedStorageError::coding(
            typeMismatchText(valueDescription(std::type_identity<T>{}), kValueKey, *stored)));
    }
    return std::move(*value);
}

template <StoredValue T>
std::expected<foundation::PropertyListData, PersistedStorageError> encodeStoredProperty(const T& value) {
    if (fitsOwnLayout(value)) return encodeOwnLayout(value);
    return encodeStoredPropertyInGeneral(value);
}

template <StoredValue T>
std::expected<T, PersistedStorageError> decodeStoredProperty(std::span<const std::uint8_t> bytes) {
    if (auto value = decodeOwnLayout<T>(bytes)) return std::move(*value);
    return decodeStoredPropertyInGeneral<T>(bytes);
}

template std::expected<foundation::PropertyListData, PersistedStorageError> encodeStoredProperty(
    const std::string&);
template std::expected<foundation::PropertyListData, PersistedStorageError> encodeStoredProperty(const bool&);
template std::expected<foundation::PropertyListData, PersistedStorageError> encodeStoredProperty(
    const double&);
template std::expected<foundation::PropertyListData, PersistedStorageError> encodeStoredProperty(
    const foundation::Date&);
template std::expected<std::string, PersistedStorageError> decodeStoredProperty(
    std::span<const std::uint8_t>);
template std::expected<bool, PersistedStorageError> decodeStoredProperty(std::span<const std::uint8_t>);
template std::expected<double, PersistedStorageError> decodeStoredProperty(std::span<const std::uint8_t>);
template std::expected<foundation::Date, PersistedStorageError> decodeStoredProperty(
    std::span<const std::uint8_t>);
template std::expected<std::string, PersistedStorageError> decodeStoredPropertyInGeneral(
    std::span<const std::uint8_t>);
template std::expected<bool, PersistedStorageError> decodeStoredPropertyInGeneral(
    std::span<const std::uint8_t>);
template std::expected<double, PersistedStorageError> decodeStoredPropertyInGeneral(
    std::span<const std::uint8_t>);
template std::expected<foundation::Date, PersistedStorageError> decodeStoredPropertyInGeneral(
    std::span<const std::uint8_t>);

}  // namespace tvm
