#include "PrivateSide/Common/Storage/StoredProperty.hpp"

#include <optional>
#include <type_traits>
#include <utility>

#include "platform/foundation/PropertyListSerialization.hpp"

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

}  // namespace

template <StoredValue T>
std::expected<foundation::PropertyListData, PersistedStorageError> encodeStoredProperty(const T& value) {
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

template <StoredValue T>
std::expected<T, PersistedStorageError> decodeStoredProperty(std::span<const std::uint8_t> bytes) {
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

}  // namespace tvm
