#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "PrivateSide/Common/Network/JsonDecoding.hpp"
#include "PrivateSide/Common/RawValues.hpp"

namespace tvm {

/// The value type a definition declares for an operand; it decides the JSON type of the value.
enum class ApiOperandValueType {
    string,
    integer,
    doubleValue,
    boolean,
    dateTime,
    dateTimeLocal,
    date,
    dateLocal,
    time,
    timeLocal,
    dayOfWeek,
    dayOfWeekLocal,
};

inline constexpr RawValueTable<ApiOperandValueType, 12> kApiOperandValueTypeRawValues{{
    {ApiOperandValueType::string, "STRING"},
    {ApiOperandValueType::integer, "INTEGER"},
    {ApiOperandValueType::doubleValue, "DOUBLE"},
    {ApiOperandValueType::boolean, "BOOLEAN"},
    {ApiOperandValueType::dateTime, "DATETIME"},
    {ApiOperandValueType::dateTimeLocal, "DATETIME_LOCAL"},
    {ApiOperandValueType::date, "DATE"},
    {ApiOperandValueType::dateLocal, "DATE_LOCAL"},
    {ApiOperandValueType::time, "TIME"},
    {ApiOperandValueType::timeLocal, "TIME_LOCAL"},
    {ApiOperandValueType::dayOfWeek, "DAY_OF_WEEK"},
    {ApiOperandValueType::dayOfWeekLocal, "DAY_OF_WEEK_LOCAL"},
}};

constexpr std::string_view toRaw(ApiOperandValueType type) noexcept {
    return rawValueIn(kApiOperandValueTypeRawValues, type);
}

/// Exact and case-sensitive: any other text answers no value.
constexpr std::optional<ApiOperandValueType> apiOperandValueTypeFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(kApiOperandValueTypeRawValues, raw);
}

/// The case's own name ("dateTimeLocal"), as error renderings show it.
std::string_view caseName(ApiOperandValueType type) noexcept;

/// An operand as sent: the value, typed by the declared value type, and that type. The case always
/// agrees with the type: `Bool` carries `boolean`, `Int` `integer`, `Double` `doubleValue`, and `String`
/// one of the nine text kinds (the date and time kinds unparsed).
struct ApiOperand {
    struct Bool {
        bool value = false;
        ApiOperandValueType valueType = ApiOperandValueType::boolean;
        bool operator==(const Bool&) const = default;
    };
    struct Int {
        std::int64_t value = 0;
        ApiOperandValueType valueType = ApiOperandValueType::integer;
        bool operator==(const Int&) const = default;
    };
    struct Double {
        double value = 0;
        ApiOperandValueType valueType = ApiOperandValueType::doubleValue;
        bool operator==(const Double&) const = default;  // numeric: 0.0 equals -0.0
    };
    struct String {
        std::string value;
        ApiOperandValueType valueType = ApiOperandValueType::string;
        bool operator==(const String&) const = default;
    };

    std::variant<Bool, Int, Double, String> value;

    bool operator==(const ApiOperand&) const = default;
};

/// The comparison of a condition leaf; texts as sent, judged by the mapping.
struct ApiCondition {
    std::string property;
    std::string op;  // "operator" on the wire
    ApiOperand operand;
};

/// One node of a condition tree: a comparison leaf or a joining node, as its `type` says (judged by the
/// mapping). Decoding refuses trees nested deeper than `maximumDepth` levels, so hostile input can
/// neither exhaust the stack here nor in anything that walks the tree later.
struct ApiNodeCondition {
    static constexpr std::size_t maximumDepth = 64;

    std::string type;
    std::optional<ApiCondition> condition;
    std::optional<std::vector<ApiNodeCondition>> children;
};

ApiOperand fromJson(const JsonValue& value, std::type_identity<ApiOperand>);
ApiCondition fromJson(const JsonValue& value, std::type_identity<ApiCondition>);
ApiNodeCondition fromJson(const JsonValue& value, std::type_identity<ApiNodeCondition>);

}  // namespace tvm
