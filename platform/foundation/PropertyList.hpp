#pragma once

#include "platform/foundation/Date.hpp"

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace foundation {

/// A date as property lists store it: seconds since 2001-01-01T00:00:00Z as a double, with no range
/// limit of its own (1800 and 2500 round-trip exactly).
using PropertyListDate = Date;

using PropertyListData = std::vector<std::uint8_t>;

class PropertyListValue;
using PropertyListArray = std::vector<PropertyListValue>;

/// A property-list dictionary. It keeps its entries in insertion order because the binary writer
/// numbers objects in encoding order (records must come out byte for byte as the platform writes them);
/// equality ignores the order, as property-list dictionaries are unordered. Keys are unique: setting an
/// existing key replaces its value in place. Lookups are linear, which suits the small dictionaries of
/// records and Info.plists; build large ones from a vector of entries.
class PropertyListDictionary {
public:
    using Entry = std::pair<std::string, PropertyListValue>;
    using const_iterator = std::vector<Entry>::const_iterator;

    PropertyListDictionary() = default;
    /// Later duplicates replace earlier ones, as `set` does.
    PropertyListDictionary(std::initializer_list<Entry> entries);
    /// The same from a vector, in linear time: a repeated key keeps its first place and its last value.
    explicit PropertyListDictionary(std::vector<Entry> entries);

    const PropertyListValue* find(std::string_view key) const;
    PropertyListValue* find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    void set(std::string key, PropertyListValue value);
    /// Answers whether the key was present.
    bool erase(std::string_view key);

    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    const_iterator begin() const noexcept { return entries_.begin(); }
    const_iterator end() const noexcept { return entries_.end(); }

    friend bool operator==(const PropertyListDictionary& a, const PropertyListDictionary& b);

private:
    std::vector<Entry> entries_;
};

/// One property-list object: dictionary, array, text (UTF-8), data, integer, real, boolean or date. The
/// one value type of user defaults, bundles' info dictionaries and the binary property-list codec.
class PropertyListValue {
public:
    enum class Kind { dictionary, array, string, data, integer, real, boolean, date };
    using Storage = std::variant<PropertyListDictionary, PropertyListArray, std::string, PropertyListData,
                                 std::int64_t, double, bool, PropertyListDate>;

    PropertyListValue() : storage_(PropertyListDictionary{}) {}
    PropertyListValue(PropertyListDictionary value) : storage_(std::move(value)) {}
    PropertyListValue(PropertyListArray value) : storage_(std::move(value)) {}
    PropertyListValue(std::string value) : storage_(std::move(value)) {}
    PropertyListValue(std::string_view value) : storage_(std::string(value)) {}
    PropertyListValue(const char* value) : storage_(std::string(value)) {}
    PropertyListValue(PropertyListData value) : storage_(std::move(value)) {}
    PropertyListValue(PropertyListDate value) : storage_(value) {}
    PropertyListValue(bool value) : storage_(value) {}
    /// Any integer that fits in 64 signed bits without a check (unsigned 64-bit values need a cast).
    template <std::integral T>
    requires(!std::same_as<T, bool> && (std::is_signed_v<T> || sizeof(T) < sizeof(std::int64_t)))
        PropertyListValue(T value)
        : storage_(static_cast<std::int64_t>(value)) {}
    template <std::integral T>
    requires(!std::is_signed_v<T> && sizeof(T) >= sizeof(std::int64_t)) PropertyListValue(T value)
    = delete;
    template <std::floating_point T>
    PropertyListValue(T value) : storage_(static_cast<double>(value)) {}
    // A pointer would otherwise turn silently into a boolean.
    template <typename T>
    requires(!std::same_as<std::remove_cv_t<T>, char>) PropertyListValue(T* value)
    = delete;

    Kind kind() const noexcept { return static_cast<Kind>(storage_.index()); }
    const Storage& storage() const noexcept { return storage_; }

    // Each answers the value when it is of that kind, else null.
    const PropertyListDictionary* dictionary() const {
        return std::get_if<PropertyListDictionary>(&storage_);
    }
    PropertyListDictionary* dictionary() { return std::get_if<PropertyListDictionary>(&storage_); }
    const PropertyListArray* array() const { return std::get_if<PropertyListArray>(&storage_); }
    PropertyListArray* array() { return std::get_if<PropertyListArray>(&storage_); }
    const std::string* string() const { return std::get_if<std::string>(&storage_); }
    const PropertyListData* data() const { return std::get_if<PropertyListData>(&storage_); }
    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&storage_); }
    const double* real() const { return std::get_if<double>(&storage_); }
    const bool* boolean() const { return std::get_if<bool>(&storage_); }
    const PropertyListDate* date() const { return std::get_if<PropertyListDate>(&storage_); }

    /// Same kind and equal content; reals and dates compare as doubles (so NaN equals nothing).
    friend bool operator==(const PropertyListValue& a, const PropertyListValue& b) {
        return a.storage_ == b.storage_;
    }

private:
    Storage storage_;
};

/// Name of a kind ("dictionary", "string", ...) for messages.
std::string_view toString(PropertyListValue::Kind kind) noexcept;

}  // namespace foundation
