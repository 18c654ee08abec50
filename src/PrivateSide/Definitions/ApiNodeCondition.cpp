/*
 * Decodes condition trees and their operands. Node conditions recurse through
 * `decodeNodeCondition`, which carries a depth so that nesting beyond
 * `ApiNodeCondition::maximumDepth` fails instead of recursing without bound. Each node may hold a
 * property condition whose operand is typed by its "valueType".
 */
#include "PrivateSide/Definitions/ApiNodeCondition.hpp"

#include <string>

namespace tvm {

namespace {

// `caseName` indexes this table by the operand type's underlying value, so its order must follow
// the enum's declaration order.
constexpr std::array<std::string_view, 12> kConditionCaseNames{
    "string", "integer",   "double", "boolean",   "dateTime",  "dateTimeLocal",
    "date",   "dateLocal", "time",   "timeLocal", "dayOfWeek", "dayOfWeekLocal",
};

ApiNodeCondition decodeNodeCondition(const JsonValue& value, std::size_t depth) {
    // The root is at depth 1, so the deepest allowed node sits at `maximumDepth`. The check runs
    // before the object is read, so a child that is too deep fails however small it is.
    if (depth > ApiNodeCondition::maximumDepth) {
        value.fail("the condition nests deeper than " + std::to_string(ApiNodeCondition::maximumDepth) +
                   " levels");
    }
    const auto object = value.object();
    ApiNodeCondition result{
        .type = object.required<std::string>("type"),
        .condition = object.optional<ApiCondition>("condition"),
        .children = std::nullopt,
    };
    // Children are read here rather than through the generic list reader so that the depth travels down.
    if (auto children = object.member("children"); children && !children->isNull()) {
        // An absent or null "children" leaves no list, while an empty array gives an empty list.
        // Any other value that is not an array fails.
        if (!children->json().is_array()) children->failType("an array");
        std::vector<ApiNodeCondition> decoded;
        decoded.reserve(children->json().size());
        std::size_t index = 0;
        for (const auto& element : children->json()) {
            // Each child gets its own element path, so a failure deep in the tree names the index
            // it came from.
            const JsonValue child(element, JsonValue::elementPath(children->path(), index++));
            decoded.push_back(decodeNodeCondition(child, depth + 1));
        }
        result.children = std::move(decoded);
    }
    return result;
}

}  // namespace

std::string_view caseName(ApiOperandValueType type) noexcept {
    const auto index = static_cast<std::size_t>(type);
    // A value past the twelve names answers an empty view.
    return index < kConditionCaseNames.size() ? kConditionCaseNames[index] : std::string_view();
}

ApiOperand fromJson(const JsonValue& value, std::type_identity<ApiOperand>) {
    const auto object = value.object();
    // The declared type comes first: it decides how the value is read, wherever it stands in the object.
    const auto typeText = object.required<std::string>("valueType");
    const auto type = apiOperandValueTypeFromRaw(typeText);
    if (!type) {
        object.member("valueType")->fail("\"" + typeText + "\" is not an operand value type");
    }
    // Only booleans, integers and doubles are read as their own JSON types. Every other declared
    // type expects a string value and keeps that type beside it.
    switch (*type) {
        case ApiOperandValueType::boolean:
            return {ApiOperand::Bool{object.required<bool>("value"), *type}};
        case ApiOperandValueType::integer:
            return {ApiOperand::Int{object.required<std::int64_t>("value"), *type}};
        case ApiOperandValueType::doubleValue:
            return {ApiOperand::Double{object.required<double>("value"), *type}};
        default:
            return {ApiOperand::String{object.required<std::string>("value"), *type}};
    }
}

ApiCondition fromJson(const JsonValue& value, std::type_identity<ApiCondition>) {
    const auto object = value.object();
    return ApiCondition{
        .property = object.required<std::string>("property"),
        .op = object.required<std::string>("operator"),
        .operand = object.required<ApiOperand>("operand"),
    };
}

ApiNodeCondition fromJson(const JsonValue& value, std::type_identity<ApiNodeCondition>) {
    return decodeNodeCondition(value, 1);
}

}  // namespace tvm
