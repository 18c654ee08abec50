/*
 * Compares, decodes and encodes AnyJSONValue. Decoding walks a nlohmann::json value case by case
 * and recurses into arrays and objects. Each child's path is extended by its index or key, so a
 * failure deep inside names where it happened. A whole number becomes an integer whenever it fits
 * a signed 64-bit value. Equality recurses the same way and compares texts and object keys by
 * canonical equivalence. Encoding turns each case back into its JSON form.
 */
#include "PrivateSide/Form/Model/AnyJSONValue.hpp"

#include <cmath>

#include "platform/foundation/StringUnicode.hpp"

namespace tvm {

namespace {

// 2^63, exactly representable as a double: the first whole real that no longer fits an Int64.
constexpr double kTwoTo63 = 9223372036854775808.0;

// Objects of different sizes never match. Otherwise every left key must find a right member, first
// by the exact key and then by a canonically equal one, and the two values must be equal.
bool objectsEqual(const AnyJSONValue::Object& lhs, const AnyJSONValue::Object& rhs) {
    if (lhs.size() != rhs.size()) return false;
    for (const auto& [key, value] : lhs) {
        auto found = rhs.find(key);
        // The linear scan runs only when the exact lookup misses, so objects whose keys are
        // spelled alike cost one map lookup per key.
        if (found == rhs.end()) {
            // Keys are texts too: one spelled in another normalisation form is the same key.
            for (auto candidate = rhs.begin(); candidate != rhs.end(); ++candidate) {
                if (foundation::canonicallyEquals(candidate->first, key)) {
                    found = candidate;
                    break;
                }
            }
        }
        if (found == rhs.end() || !(found->second == value)) return false;
    }
    return true;
}

}  // namespace

bool operator==(const AnyJSONValue& lhs, const AnyJSONValue& rhs) {
    // Kinds must match before payloads are read, so each branch below dereferences both pointers
    // knowing they are non-null. An integer 3 and a real 3.0 part here.
    if (lhs.kind() != rhs.kind()) return false;
    switch (lhs.kind()) {
        case AnyJSONValue::Case::boolValue:
            return *lhs.asBool() == *rhs.asBool();
        case AnyJSONValue::Case::intValue:
            return *lhs.asInt() == *rhs.asInt();
        case AnyJSONValue::Case::doubleValue:
            // This is plain double comparison: -0.0 equals 0.0, and a NaN payload equals nothing,
            // itself included.
            return *lhs.asDouble() == *rhs.asDouble();
        case AnyJSONValue::Case::stringValue:
            // For example, "é" written as one code point equals "e" followed by a combining acute
            // accent.
            return foundation::canonicallyEquals(*lhs.asString(), *rhs.asString());
        case AnyJSONValue::Case::arrayValue: {
            const auto& left = *lhs.asArray();
            const auto& right = *rhs.asArray();
            // Arrays compare element by element in order, so [1,2] differs from [2,1].
            if (left.size() != right.size()) return false;
            for (std::size_t index = 0; index < left.size(); ++index) {
                if (!(left[index] == right[index])) return false;
            }
            return true;
        }
        case AnyJSONValue::Case::objectValue:
            return objectsEqual(*lhs.asObject(), *rhs.asObject());
        case AnyJSONValue::Case::nullValue:
            return true;
    }
    return false;
}

AnyJSONValue fromJson(const JsonValue& value, std::type_identity<AnyJSONValue>) {
    const nlohmann::json& json = value.json();
    if (json.is_null()) return AnyJSONValue::null();
    if (json.is_boolean()) return AnyJSONValue::boolean(json.get<bool>());
    // In nlohmann::json an unsigned number also reports is_number_integer, so it is excluded here
    // and handled by the branch below.
    if (json.is_number_integer() && !json.is_number_unsigned()) {
        return AnyJSONValue::integer(json.get<std::int64_t>());
    }
    if (json.is_number_unsigned()) {
        const auto number = json.get<std::uint64_t>();
        // 9223372036854775807 (2^63 − 1) passes the test and stays an integer; 9223372036854775808
        // fails it and becomes a real.
        if (number < static_cast<std::uint64_t>(kTwoTo63)) {
            return AnyJSONValue::integer(static_cast<std::int64_t>(number));
        }
        // A whole number beyond the 64-bit range is read as a real, as the platform's decoder does.
        return AnyJSONValue::real(static_cast<double>(number));
    }
    if (json.is_number_float()) {
        const double number = json.get<double>();
        // A real without a fraction that fits is an integer: 3.0 and 3e0 read as 3.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -kTwoTo63 &&
            number < kTwoTo63) {
            // Traced cases: 3.0 becomes integer 3. 1e19 is whole but not below 2^63, so it stays a
            // real. -2^63 itself passes because it is the smallest Int64. 0.5 and the infinities
            // fail the test.
            return AnyJSONValue::integer(static_cast<std::int64_t>(number));
        }
        return AnyJSONValue::real(number);
    }
    if (json.is_string()) return AnyJSONValue::string(json.get_ref<const std::string&>());
    if (json.is_array()) {
        AnyJSONValue::Array entries;
        entries.reserve(json.size());
        std::size_t index = 0;
        for (const auto& entry : json) {
            // Each entry is decoded under its index, counted from 0, so a bad third entry is
            // reported at index 2.
            entries.push_back(
                JsonValue(entry, JsonValue::elementPath(value.path(), index++)).as<AnyJSONValue>());
        }
        return AnyJSONValue::array(std::move(entries));
    }
    if (json.is_object()) {
        AnyJSONValue::Object members;
        for (const auto& [key, member] : json.items()) {
            // Each member is decoded under its key's path; the resulting map keeps no member
            // order.
            members.emplace(key,
                            JsonValue(member, JsonValue::memberPath(value.path(), key)).as<AnyJSONValue>());
        }
        return AnyJSONValue::object(std::move(members));
    }
    // Only reached for a kind none of the branches above covers, such as nlohmann's binary value,
    // which JSON text does not produce.
    value.fail(AnyJSONValueDecodingError{}.description());
}

nlohmann::json toJson(const AnyJSONValue& value) {
    switch (value.kind()) {
        case AnyJSONValue::Case::boolValue:
            return nlohmann::json(*value.asBool());
        case AnyJSONValue::Case::intValue:
            return nlohmann::json(*value.asInt());
        case AnyJSONValue::Case::doubleValue:
            return nlohmann::json(*value.asDouble());
        case AnyJSONValue::Case::stringValue:
            return nlohmann::json(*value.asString());
        case AnyJSONValue::Case::arrayValue: {
            // Arrays and objects are rebuilt member by member through this same function.
            auto array = nlohmann::json::array();
            for (const auto& entry : *value.asArray()) array.push_back(toJson(entry));
            return array;
        }
        case AnyJSONValue::Case::objectValue: {
            auto object = nlohmann::json::object();
            for (const auto& [key, member] : *value.asObject()) object[key] = toJson(member);
            return object;
        }
        case AnyJSONValue::Case::nullValue:
            // The null case leaves the switch and reaches the shared null return below.
            break;
    }
    return nlohmann::json(nullptr);
}

}  // namespace tvm
