#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "PrivateSide/Common/Network/JsonDecoding.hpp"
#include "PrivateSide/Common/RawValues.hpp"
#include "PrivateSide/Definitions/ApiNode.hpp"

namespace tvm {

/// The decision graph as sent: nodes under the keys the graph refers to them by. Its order means nothing.
struct ApiEvaluationLogic {
    std::map<std::string, ApiNode> nodes;
};

/// One entry of a definition's action list; the action type is stored as sent.
struct ApiInterceptAction {
    std::string actionType;
    std::string actionId;
};

/// One embedded-data entry: which property to read, as which type, and the name it goes to the survey
/// under.
struct ApiEmbeddedData {
    enum class ApiEmbeddedDataValueType { doubleValue, string, boolean, dateTime };

    struct ApiSourceData {
        std::string key;
        ApiEmbeddedDataValueType valueType = ApiEmbeddedDataValueType::string;
    };
    struct ApiDestinationEmbeddedData {
        std::string key;
    };

    ApiSourceData sourceData;
    ApiDestinationEmbeddedData destinationEmbeddedData;
};

inline constexpr RawValueTable<ApiEmbeddedData::ApiEmbeddedDataValueType, 4>
    kApiEmbeddedDataValueTypeRawValues{{
        {ApiEmbeddedData::ApiEmbeddedDataValueType::doubleValue, "DOUBLE"},
        {ApiEmbeddedData::ApiEmbeddedDataValueType::string, "STRING"},
        {ApiEmbeddedData::ApiEmbeddedDataValueType::boolean, "BOOLEAN"},
        {ApiEmbeddedData::ApiEmbeddedDataValueType::dateTime, "DATETIME"},
    }};

constexpr std::string_view toRaw(ApiEmbeddedData::ApiEmbeddedDataValueType type) noexcept {
    return rawValueIn(kApiEmbeddedDataValueTypeRawValues, type);
}

/// Exact and case-sensitive: any other text answers no value.
constexpr std::optional<ApiEmbeddedData::ApiEmbeddedDataValueType> apiEmbeddedDataValueTypeFromRaw(
    std::string_view raw) noexcept {
    return caseForRawValue(kApiEmbeddedDataValueTypeRawValues, raw);
}

/// One intercept's definition at one revision, as the core service sends it. Decoded strictly: one bad
/// member anywhere (a node, an operand, an action, an embedded-data entry) fails the whole document;
/// members it does not name are ignored. Revision and status are required but not used beyond that.
struct ApiInterceptDefinition {
    std::string interceptId;
    std::string projectId;
    std::int64_t interceptRevision = 0;
    ApiEvaluationLogic evaluationLogic;
    std::vector<ApiInterceptAction> actions;
    std::string interceptStatus;
    std::vector<ApiEmbeddedData> embeddedData;
};

ApiEvaluationLogic fromJson(const JsonValue& value, std::type_identity<ApiEvaluationLogic>);
ApiInterceptAction fromJson(const JsonValue& value, std::type_identity<ApiInterceptAction>);
ApiEmbeddedData::ApiEmbeddedDataValueType fromJson(
    const JsonValue& value, std::type_identity<ApiEmbeddedData::ApiEmbeddedDataValueType>);
ApiEmbeddedData::ApiSourceData fromJson(const JsonValue& value,
                                        std::type_identity<ApiEmbeddedData::ApiSourceData>);
ApiEmbeddedData::ApiDestinationEmbeddedData fromJson(
    const JsonValue& value, std::type_identity<ApiEmbeddedData::ApiDestinationEmbeddedData>);
ApiEmbeddedData fromJson(const JsonValue& value, std::type_identity<ApiEmbeddedData>);
ApiInterceptDefinition fromJson(const JsonValue& value, std::type_identity<ApiInterceptDefinition>);

}  // namespace tvm
