/*
 * Implements the non-template readers behind JsonValue and JsonObjectReader. Each one checks the
 * JSON type and range of a single value and, on a mismatch, throws JsonDecodingFailure carrying
 * that value's path. Paths are built while descending, with memberPath for object keys and
 * elementPath for array indices, so a failure deep in a document names where it happened. The
 * integer readers accept all three nlohmann number kinds and funnel them into one final range
 * check.
 */
#include "PrivateSide/Common/Network/JsonDecoding.hpp"

#include "PrivateSide/Common/Network/ApiResponse.hpp"

namespace tvm {

// The message leads with the path when there is one: path "nodes[2]" and reason "x" give
// "nodes[2]: x", while an empty path gives just the reason.
JsonDecodingFailure::JsonDecodingFailure(std::string path, std::string reason)
    : std::runtime_error(path.empty() ? reason : path + ": " + reason),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

JsonValue::JsonValue(const nlohmann::json& json, std::string path) : json_(&json), path_(std::move(path)) {}

JsonObjectReader JsonValue::object() const {
    return JsonObjectReader(*this);
}

void JsonValue::fail(std::string_view reason) const {
    throw JsonDecodingFailure(path_, std::string(reason));
}

void JsonValue::failType(std::string_view expected) const {
    fail("expected " + std::string(expected) + ", found " + json_->type_name());
}

// An empty path means the document root, so no leading dot is written: ("", "id") gives "id", and
// ("nodes[2]", "type") gives "nodes[2].type".
std::string JsonValue::memberPath(const std::string& path, std::string_view key) {
    if (path.empty()) return std::string(key);
    std::string result;
    result.reserve(path.size() + 1 + key.size());
    result.append(path).append(".").append(key);
    return result;
}

// Brackets follow the path directly, so an element of the root array is "[0]" and one below
// "nodes" is "nodes[0]".
std::string JsonValue::elementPath(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

bool JsonValue::readBool() const {
    if (!json_->is_boolean()) failType("a boolean");
    return json_->get<bool>();
}

namespace {
// 2^63 and 2^64, exactly representable as doubles.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;
}  // namespace

// Each branch converts to int64 first, then one check against the target type's bounds follows;
// -300 read as int8 passes the integer branch but fails at that final check.
std::int64_t JsonValue::readSigned(std::int64_t min, std::int64_t max) const {
    std::int64_t number = 0;
    if (json_->is_number_unsigned()) {
        const auto value = json_->get<std::uint64_t>();
        // A positive literal is parsed as unsigned; one above max, such as 3000000000 for int32,
        // is refused here before the cast could wrap it.
        if (value > static_cast<std::uint64_t>(max)) fail("the number does not fit the integer type");
        number = static_cast<std::int64_t>(value);
    } else if (json_->is_number_integer()) {
        number = json_->get<std::int64_t>();
    } else if (json_->is_number_float()) {
        // The platform's decoder takes a real without a fraction as an integer (2.0, 1e3).
        const double value = json_->get<double>();
        // 2.0 and 1e3 pass this test, while 2.5, NaN and the infinities fail it.
        if (!std::isfinite(value) || std::trunc(value) != value) fail("expected an integer, found a real");
        // The upper bound is exclusive because 2^63 is one past the int64 maximum; checking before
        // the cast keeps an out-of-range double from reaching the conversion.
        if (value < -kTwoTo63 || value >= kTwoTo63) fail("the number does not fit the integer type");
        number = static_cast<std::int64_t>(value);
    } else {
        failType("an integer");
    }
    if (number < min || number > max) fail("the number does not fit the integer type");
    return number;
}

std::uint64_t JsonValue::readUnsigned(std::uint64_t max) const {
    std::uint64_t number = 0;
    if (json_->is_number_unsigned()) {
        number = json_->get<std::uint64_t>();
    } else if (json_->is_number_integer()) {
        const auto value = json_->get<std::int64_t>();
        // A negative literal is refused for every unsigned type, -1 included.
        if (value < 0) fail("the number does not fit the integer type");
        number = static_cast<std::uint64_t>(value);
    } else if (json_->is_number_float()) {
        const double value = json_->get<double>();
        if (!std::isfinite(value) || std::trunc(value) != value) fail("expected an integer, found a real");
        if (value < 0 || value >= kTwoTo64) fail("the number does not fit the integer type");
        number = static_cast<std::uint64_t>(value);
    } else {
        failType("an integer");
    }
    if (number > max) fail("the number does not fit the integer type");
    return number;
}

double JsonValue::readReal(double maxMagnitude) const {
    // Integers are accepted too and widened to double; the magnitude bound lets a float target
    // refuse 1e39, which exceeds its maximum.
    if (!json_->is_number()) failType("a number");
    const double value = json_->get<double>();
    if (!std::isfinite(value) || std::fabs(value) > maxMagnitude)
        fail("the number does not fit the real type");
    return value;
}

const std::string& JsonValue::readString() const {
    if (!json_->is_string()) failType("a string");
    // The reference points into the parsed document and is valid only while that document lives.
    return json_->get_ref<const std::string&>();
}

void JsonValue::expectArray() const {
    if (!json_->is_array()) failType("an array");
}

void JsonValue::expectObject() const {
    if (!json_->is_object()) failType("an object");
}

JsonObjectReader::JsonObjectReader(const JsonValue& value) : value_(value) {
    if (!value_.json().is_object()) value_.failType("an object");
}

bool JsonObjectReader::contains(std::string_view key) const {
    return value_.json().contains(key);
}

std::optional<JsonValue> JsonObjectReader::member(std::string_view key) const {
    const auto& object = value_.json();
    const auto found = object.find(key);
    if (found == object.end()) return std::nullopt;
    // The member's path extends this object's path, so a failure below it reports, for example,
    // "user.name".
    return JsonValue(*found, JsonValue::memberPath(value_.path(), key));
}

// Any document decodes as an empty response; its content is never read.
EmptyResponse fromJson(const JsonValue& /*value*/, std::type_identity<EmptyResponse>) {
    return {};
}

}  // namespace tvm
