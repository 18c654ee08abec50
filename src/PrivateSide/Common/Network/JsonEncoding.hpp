#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "PrivateSide/Common/Network/JsonDecoding.hpp"

namespace tvm {

/// A value that cannot be written as JSON. A model's own encoding may throw it; `JSONCodec` catches it
/// and answers `ApiError::encodingError`.
class JsonEncodingFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// `value` as a JSON value. Built in: `bool`, numbers, `std::string` (and text views), `std::vector<T>`,
/// `std::map<std::string, T>`, `std::optional<T>` (none gives null) and `nlohmann::json`. A wire model
/// declares its form as a function found by argument-dependent lookup:
///
///     nlohmann::json toJson(const ApiThing& thing) {
///         JsonObjectWriter object;
///         object.add("id", thing.id);
///         object.addIfPresent("note", thing.note);
///         return std::move(object).take();
///     }
template <typename T>
nlohmann::json encodeJsonValue(const T& value) {
    if constexpr (std::is_same_v<T, nlohmann::json>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T>) {
        return nlohmann::json(value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return nlohmann::json(std::string(std::string_view(value)));
    } else if constexpr (detail::IsStdOptional<T>::value) {
        if (!value) return nlohmann::json(nullptr);
        return encodeJsonValue(*value);
    } else if constexpr (detail::IsStdVector<T>::value) {
        auto array = nlohmann::json::array();
        for (const auto& element : value) array.push_back(encodeJsonValue(element));
        return array;
    } else if constexpr (detail::IsTextMap<T>::value) {
        auto object = nlohmann::json::object();
        for (const auto& [key, element] : value) object[key] = encodeJsonValue(element);
        return object;
    } else {
        return toJson(value);
    }
}

/// Builds one JSON object member by member, as a model's generated encoding would: optional members
/// that hold nothing are left out.
class JsonObjectWriter {
public:
    template <typename T>
    void add(std::string_view key, const T& value) {
        object_[std::string(key)] = encodeJsonValue(value);
    }

    template <typename T>
    void addIfPresent(std::string_view key, const std::optional<T>& value) {
        if (value) add(key, *value);
    }

    nlohmann::json take() && { return std::move(object_); }

private:
    nlohmann::json object_ = nlohmann::json::object();
};

}  // namespace tvm
