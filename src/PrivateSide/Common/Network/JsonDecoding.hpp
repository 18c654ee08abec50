#pragma once

#include <cmath>
#include <concepts>
#include <cstddef>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tvm {

/// Why a document does not decode: where (a member path such as "nodes[2].type", empty for the
/// document itself) and what was wrong. Thrown by the readers below and caught by `JSONCodec`, which
/// turns it into `ApiError::decodingError`; it never leaves a decoding.
class JsonDecodingFailure : public std::runtime_error {
public:
    JsonDecodingFailure(std::string path, std::string reason);
    const std::string& path() const noexcept { return path_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string path_;
    std::string reason_;
};

class JsonObjectReader;

/// One value of a parsed document, with its path, read strictly the way the platform's default decoder
/// reads: no conversions between JSON types, except that an integer is taken where a real is expected.
///
/// A wire model declares its decoding as a function found by argument-dependent lookup:
///
///     ApiThing fromJson(const JsonValue& value, std::type_identity<ApiThing>) {
///         const auto object = value.object();
///         return {.id = object.required<std::string>("id"), .note = object.optional<std::string>("note")};
///     }
///
/// Built in: `bool` (only true/false), integers (only integral numbers in the type's range), reals
/// (finite numbers), `std::string`, `std::vector<T>`, `std::map<std::string, T>`, `std::optional<T>`
/// (null gives none) and `JsonValue` itself (the value as it stands, for members of open type).
/// A `JsonValue` refers into its document: keep it no longer than the decoding.
class JsonValue {
public:
    explicit JsonValue(const nlohmann::json& json, std::string path = {});

    const nlohmann::json& json() const noexcept { return *json_; }
    const std::string& path() const noexcept { return path_; }
    bool isNull() const noexcept { return json_->is_null(); }

    /// This value decoded as `T`; throws `JsonDecodingFailure` when it does not fit.
    template <typename T>
    T as() const;

    /// This value as an object; fails unless it is one.
    JsonObjectReader object() const;

    /// This value as a tolerant list: it must be an array, and each entry is decoded as `T` on its own;
    /// an entry that does not decode is dropped without a trace, the others are kept in order. For the
    /// lists that must survive content this version does not understand.
    template <typename T>
    std::vector<T> tolerantList() const;

    /// Fails the decoding at this value.
    [[noreturn]] void fail(std::string_view reason) const;
    /// Fails with "expected <what>, found <the JSON type>".
    [[noreturn]] void failType(std::string_view expected) const;

    /// The path of a member or element below `path`.
    static std::string memberPath(const std::string& path, std::string_view key);
    static std::string elementPath(const std::string& path, std::size_t index);

private:
    bool readBool() const;
    std::int64_t readSigned(std::int64_t min, std::int64_t max) const;
    std::uint64_t readUnsigned(std::uint64_t max) const;
    double readReal(double maxMagnitude) const;
    const std::string& readString() const;
    void expectArray() const;
    void expectObject() const;

    const nlohmann::json* json_;
    std::string path_;
};

/// The members of one object: `required` ones must be present, not null and of the right type;
/// `optional` ones may be absent or null, and fail when present with a wrong type. Members the model
/// does not read are ignored.
class JsonObjectReader {
public:
    /// Fails unless `value` is an object.
    explicit JsonObjectReader(const JsonValue& value);

    const JsonValue& value() const noexcept { return value_; }
    /// Whether the member is present (null included).
    bool contains(std::string_view key) const;
    /// The member as it stands, when present (null included).
    std::optional<JsonValue> member(std::string_view key) const;

    template <typename T>
    T required(std::string_view key) const {
        auto found = member(key);
        if (!found)
            throw JsonDecodingFailure(JsonValue::memberPath(value_.path(), key),
                                      "the required member is missing");
        if (found->isNull()) found->fail("the required member is null");
        return found->template as<T>();
    }

    template <typename T>
    std::optional<T> optional(std::string_view key) const {
        auto found = member(key);
        if (!found || found->isNull()) return std::nullopt;
        return found->template as<T>();
    }

private:
    JsonValue value_;
};

namespace detail {
template <typename T>
struct IsStdOptional : std::false_type {};
template <typename T>
struct IsStdOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsStdVector : std::false_type {};
template <typename T, typename A>
struct IsStdVector<std::vector<T, A>> : std::true_type {};
template <typename T>
struct IsTextMap : std::false_type {};
template <typename T, typename C, typename A>
struct IsTextMap<std::map<std::string, T, C, A>> : std::true_type {};
}  // namespace detail

template <typename T>
T JsonValue::as() const {
    if constexpr (std::is_same_v<T, JsonValue>) {
        return *this;
    } else if constexpr (std::is_same_v<T, bool>) {
        return readBool();
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        return static_cast<T>(readSigned(std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<T>(readUnsigned(std::numeric_limits<T>::max()));
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(readReal(static_cast<double>(std::numeric_limits<T>::max())));
    } else if constexpr (std::is_same_v<T, std::string>) {
        return readString();
    } else if constexpr (detail::IsStdOptional<T>::value) {
        if (isNull()) return std::nullopt;
        return as<typename T::value_type>();
    } else if constexpr (detail::IsStdVector<T>::value) {
        expectArray();
        T result;
        result.reserve(json_->size());
        std::size_t index = 0;
        for (const auto& element : *json_) {
            result.push_back(JsonValue(element, elementPath(path_, index++)).as<typename T::value_type>());
        }
        return result;
    } else if constexpr (detail::IsTextMap<T>::value) {
        expectObject();
        T result;
        for (const auto& [key, element] : json_->items()) {
            result.emplace(key, JsonValue(element, memberPath(path_, key)).as<typename T::mapped_type>());
        }
        return result;
    } else {
        return fromJson(*this, std::type_identity<T>{});
    }
}

template <typename T>
std::vector<T> JsonValue::tolerantList() const {
    expectArray();
    std::vector<T> result;
    result.reserve(json_->size());
    std::size_t index = 0;
    for (const auto& element : *json_) {
        try {
            result.push_back(JsonValue(element, elementPath(path_, index)).as<T>());
        } catch (const JsonDecodingFailure&) {
            // Dropped on purpose: the rest of the list stays usable.
        }
        ++index;
    }
    return result;
}

}  // namespace tvm
