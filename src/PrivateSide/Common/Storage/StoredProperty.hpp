#pragma once

#include <concepts>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "PrivateSide/Common/Storage/PersistedStorageError.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/PropertyList.hpp"

namespace tvm {

/// The four value types a stored property can hold.
template <typename T>
concept StoredValue = std::same_as<T, std::string> || std::same_as<T, bool> || std::same_as<T, double> ||
    std::same_as<T, foundation::Date>;

/// The type name a record of `T` carries in its "type" entry.
template <StoredValue T>
struct StoredPropertyType;
template <>
struct StoredPropertyType<std::string> {
    static constexpr std::string_view name = "STRING";
};
template <>
struct StoredPropertyType<bool> {
    static constexpr std::string_view name = "BOOL";
};
template <>
struct StoredPropertyType<double> {
    static constexpr std::string_view name = "NUMBER";
};
template <>
struct StoredPropertyType<foundation::Date> {
    static constexpr std::string_view name = "DATE";
};

/// The stored record: a binary property list (bplist00, byte for byte as the platform's encoder writes
/// it) of a dictionary with exactly "type" (the type name) then "value" (a string, boolean, 64-bit real
/// or date). Nothing else is written: records written by earlier versions of the framework, and by this
/// one, must stay readable by each other.
template <StoredValue T>
std::expected<foundation::PropertyListData, PersistedStorageError> encodeStoredProperty(const T& value);

/// Reads a record as `T`. A record of another type name is `typeMismatch`, even when its value cannot
/// be read as `T`; anything else unreadable is `coding` with the reason.
template <StoredValue T>
std::expected<T, PersistedStorageError> decodeStoredProperty(std::span<const std::uint8_t> bytes);

/// The general decoder alone, without the fast path for the record's own layout: for any bytes both
/// answer alike, which the record's fuzz target checks.
template <StoredValue T>
std::expected<T, PersistedStorageError> decodeStoredPropertyInGeneral(std::span<const std::uint8_t> bytes);

extern template std::expected<foundation::PropertyListData, PersistedStorageError> encodeStoredProperty(
    const std::string&);
extern template std::expected<foundation::PropertyListData, PersistedStorageError> encodeStoredProperty(
    const bool&);
extern template std::expected<foundation::PropertyListData, PersistedStorageError> encodeStoredProperty(
    const double&);
extern template std::expected<foundation::PropertyListData, PersistedStorageError> encodeStoredProperty(
    const foundation::Date&);
extern template std::expected<std::string, PersistedStorageError> decodeStoredProperty(
    std::span<const std::uint8_t>);
extern template std::expected<bool, PersistedStorageError> decodeStoredProperty(
    std::span<const std::uint8_t>);
extern template std::expected<double, PersistedStorageError> decodeStoredProperty(
    std::span<const std::uint8_t>);
extern template std::expected<foundation::Date, PersistedStorageError> decodeStoredProperty(
    std::span<const std::uint8_t>);
extern template std::expected<std::string, PersistedStorageError> decodeStoredPropertyInGeneral(
    std::span<const std::uint8_t>);
extern template std::expected<bool, PersistedStorageError> decodeStoredPropertyInGeneral(
    std::span<const std::uint8_t>);
extern template std::expected<double, PersistedStorageError> decodeStoredPropertyInGeneral(
    std::span<const std::uint8_t>);
extern template std::expected<foundation::Date, PersistedStorageError> decodeStoredPropertyInGeneral(
    std::span<const std::uint8_t>);

}  // namespace tvm
