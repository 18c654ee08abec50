#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "PrivateSide/Common/Network/JsonDecoding.hpp"

namespace tvm {

/// One JSON value of any shape, kept opaquely so that what a document holds and the framework does not
/// interpret (a form's survey connection, an answer's value) can be sent back as it came. Immutable;
/// copies are independent.
///
/// Decoding tries null, boolean, 64-bit integer, real, string, array and object in that order, so a whole
/// number that fits 64 bits is an integer however it is written (3, 3.0, 3e0), every other number a real,
/// and a number never a boolean. Encoding writes each case as its JSON form.
///
/// Equality: same case and equal payloads; reals by numeric value, texts (and object keys) by canonical
/// equivalence, objects regardless of member order. An integer never equals a real: 3 is not 3.0.
class AnyJSONValue {
public:
    /// The cases in their declared order (`bool`, `int`, `double`, `string`, `array`, `object`, `null`).
    enum class Case { boolValue, intValue, doubleValue, stringValue, arrayValue, objectValue, nullValue };

    using Array = std::vector<AnyJSONValue>;
    using Object = std::map<std::string, AnyJSONValue>;  // member order is not kept

    /// null.
    AnyJSONValue() = default;

    static AnyJSONValue boolean(bool value) { return AnyJSONValue(Storage(std::in_place_index<0>, value)); }
    static AnyJSONValue integer(std::int64_t value) {
        return AnyJSONValue(Storage(std::in_place_index<1>, value));
    }
    static AnyJSONValue real(double value) { return AnyJSONValue(Storage(std::in_place_index<2>, value)); }
    static AnyJSONValue string(std::string value) {
        return AnyJSONValue(Storage(std::in_place_index<3>, std::move(value)));
    }
    static AnyJSONValue array(Array value) {
        return AnyJSONValue(Storage(std::in_place_index<4>, std::move(value)));
    }
    static AnyJSONValue object(Object value) {
        return AnyJSONValue(Storage(std::in_place_index<5>, std::move(value)));
    }
    static AnyJSONValue null() { return AnyJSONValue(); }

    Case kind() const noexcept { return static_cast<Case>(storage_.index()); }
    bool isNull() const noexcept { return kind() == Case::nullValue; }

    // The payload when the value is of that case, else null.
    const bool* asBool() const noexcept { return std::get_if<0>(&storage_); }
    const std::int64_t* asInt() const noexcept { return std::get_if<1>(&storage_); }
    const double* asDouble() const noexcept { return std::get_if<2>(&storage_); }
    const std::string* asString() const noexcept { return std::get_if<3>(&storage_); }
    const Array* asArray() const noexcept { return std::get_if<4>(&storage_); }
    const Object* asObject() const noexcept { return std::get_if<5>(&storage_); }

    friend bool operator==(const AnyJSONValue& lhs, const AnyJSONValue& rhs);

private:
    struct Null {};
    using Storage = std::variant<bool, std::int64_t, double, std::string, Array, Object, Null>;

    explicit AnyJSONValue(Storage storage) : storage_(std::move(storage)) {}

    Storage storage_{std::in_place_index<6>};
};

/// The error of a value that is none of the seven cases: "Unsupported JSON value". Well-formed JSON text
/// never gives one.
struct AnyJSONValueDecodingError {
    std::string description() const { return "Unsupported JSON value"; }
};

AnyJSONValue fromJson(const JsonValue& value, std::type_identity<AnyJSONValue>);
/// The value as one JSON value, for the encoding layer.
nlohmann::json toJson(const AnyJSONValue& value);

}  // namespace tvm
