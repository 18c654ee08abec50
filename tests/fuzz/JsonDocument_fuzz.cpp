// Any reply body through the codec's own decoding, read as a generic document. The codec takes exactly
// the well-formed documents nested at most its maximum deep (the parser's plain event reader, which
// builds nothing, says which those are), and every value of one it takes is read strictly: each reader
// answers only for its own JSON type, an integer only for a whole number within its type's range and
// exactly that number, a real only within its type's range, text only as UTF-8, and a tolerant list
// only the entries that read on their own. The document as an opaque value is an integer wherever the
// 64-bit integer reader takes it, and written by the codec it reads back equal.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "PrivateSide/Common/Network/JSONCodec.hpp"
#include "PrivateSide/Common/Network/JsonDecoding.hpp"
#include "PrivateSide/Form/Model/AnyJSONValue.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "platform/foundation/StringUnicode.hpp"

namespace {

using nlohmann::json;
using tvm::AnyJSONValue;
using tvm::JsonValue;

// Whether the bytes are one well-formed document, and how deep its containers nest.
class Shape final : public json::json_sax_t {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

    std::size_t depth = 0;

private:
    bool enter() {
        depth = std::max(depth, ++open_);
        return true;
    }
    bool leave() {
        --open_;
        return true;
    }
    std::size_t open_ = 0;
};

// How deep the containers of a decoded document nest, without recursing into it.
std::size_t depthOf(const json& root) {
    std::size_t deepest = 0;
    std::vector<std::pair<const json*, std::size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [value, above] = pending.back();
        pending.pop_back();
        if (!value->is_structured()) continue;
        deepest = std::max(deepest, above + 1);
        for (const auto& child : *value) pending.emplace_back(&child, above + 1);
    }
    return deepest;
}

template <typename T>
std::optional<T> attempt(const JsonValue& value) {
    try {
        return value.as<T>();
    } catch (const tvm::JsonDecodingFailure&) {
        return std::nullopt;
    }
}

// The value of a number when it is whole; long double holds every 64-bit integer exactly.
std::optional<long double> wholeNumber(const json& value) {
    if (value.is_number_unsigned()) return static_cast<long double>(value.get<std::uint64_t>());
    if (value.is_number_integer()) return static_cast<long double>(value.get<std::int64_t>());
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isfinite(number) && std::trunc(number) == number) return static_cast<long double>(number);
    }
    return std::nullopt;
}

template <typename T>
std::optional<T> readsIntegerExactly(const JsonValue& value) {
    const auto whole = wholeNumber(value.json());
    const bool fits = whole && *whole >= static_cast<long double>(std::numeric_limits<T>::min()) &&
                      *whole <= static_cast<long double>(std::numeric_limits<T>::max());
    const auto read = attempt<T>(value);
    TVM_FUZZ_CHECK(read.has_value() == fits);
    TVM_FUZZ_CHECK(!read || static_cast<long double>(*read) == *whole);
    return read;
}

void readsNumber(const JsonValue& value) {
    const json& number = value.json();
    readsIntegerExactly<std::int32_t>(value);
    readsIntegerExactly<std::uint32_t>(value);
    readsIntegerExactly<std::uint64_t>(value);
    const auto integer = readsIntegerExactly<std::int64_t>(value);

    const double exact = number.get<double>();
    const auto real = attempt<double>(value);
    TVM_FUZZ_CHECK(real && *real == exact);
    const auto single = attempt<float>(value);
    TVM_FUZZ_CHECK(single.has_value() == (std::fabs(exact) <= FLT_MAX));
    TVM_FUZZ_CHECK(!single || *single == static_cast<float>(exact));

    const AnyJSONValue opaque = value.as<AnyJSONValue>();
    if (integer) {
        TVM_FUZZ_CHECK(opaque.asInt() && *opaque.asInt() == *integer);
    } else {
        TVM_FUZZ_CHECK(opaque.asDouble() && *opaque.asDouble() == exact);
    }
}

template <typename T>
void tolerantListKeepsWhatReads(const JsonValue& list) {
    std::vector<T> expected;
    for (std::size_t i = 0; i < list.json().size(); ++i) {
        if (auto entry = attempt<T>(JsonValue(list.json()[i], JsonValue::elementPath(list.path(), i)))) {
            expected.push_back(std::move(*entry));
        }
    }
    TVM_FUZZ_CHECK(list.tolerantList<T>() == expected);
}

// Depth is bounded by the codec before this runs, so recursion here stays shallow.
void readsStrictly(const JsonValue& value) {
    const json& node = value.json();
    TVM_FUZZ_CHECK(attempt<bool>(value).has_value() == node.is_boolean());
    TVM_FUZZ_CHECK(attempt<std::optional<bool>>(value).has_value() == (node.is_boolean() || node.is_null()));
    const auto text = attempt<std::string>(value);
    TVM_FUZZ_CHECK(text.has_value() == node.is_string());
    TVM_FUZZ_CHECK(!text || foundation::isValidUTF8(*text));
    if (node.is_number()) {
        readsNumber(value);
    } else {
        TVM_FUZZ_CHECK(!attempt<std::int64_t>(value) && !attempt<std::uint64_t>(value) &&
                       !attempt<double>(value));
    }

    const auto elements = attempt<std::vector<JsonValue>>(value);
    TVM_FUZZ_CHECK(elements.has_value() == node.is_array());
    const auto members = attempt<std::map<std::string, JsonValue>>(value);
    TVM_FUZZ_CHECK(members.has_value() == node.is_object());
    if (elements) {
        tolerantListKeepsWhatReads<std::int64_t>(value);
        tolerantListKeepsWhatReads<std::string>(value);
        for (const JsonValue& element : *elements) readsStrictly(element);
    }
    if (members) {
        for (const auto& [key, member] : *members) {
            TVM_FUZZ_CHECK(foundation::isValidUTF8(key));
            readsStrictly(member);
        }
    }
}

struct Document {
    AnyJSONValue value;
    std::size_t depth = 0;
};

Document fromJson(const JsonValue& root, std::type_identity<Document>) {
    const std::size_t depth = depthOf(root.json());
    TVM_FUZZ_CHECK(depth <= tvm::JSONCodec::maximumNestingDepth);
    readsStrictly(root);
    return Document{root.as<AnyJSONValue>(), depth};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    Shape shape;
    const bool wellFormed = json::sax_parse(bytes.begin(), bytes.end(), &shape);

    const tvm::JSONCodec codec;
    const auto document = codec.decodeResponse<Document>(bytes);
    TVM_FUZZ_CHECK(document.has_value() ==
                   (wellFormed && shape.depth <= tvm::JSONCodec::maximumNestingDepth));
    if (!document) return 0;
    TVM_FUZZ_CHECK(document->depth == shape.depth);

    // The text it holds is UTF-8 and its numbers finite, so the codec writes it.
    const auto written = codec.encodeBody(document->value);
    TVM_FUZZ_CHECK(written.has_value());
    const auto readBack = codec.decodeResponse<AnyJSONValue>(*written);
    TVM_FUZZ_CHECK(readBack.has_value() && *readBack == document->value);
    return 0;
}
