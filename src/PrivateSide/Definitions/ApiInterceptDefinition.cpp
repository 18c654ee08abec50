/*
 * Decodes an intercept definition and its parts from JSON. The unused `std::type_identity` tag
 * lets the overloads differ by the type they produce. The top-level decoder reads evaluation
 * logic, actions and embedded data through these overloads, and each part reads its own members by
 * name.
 */
#include "PrivateSide/Definitions/ApiInterceptDefinition.hpp"

namespace tvm {

ApiEvaluationLogic fromJson(const JsonValue& value, std::type_identity<ApiEvaluationLogic>) {
    const auto object = value.object();
    // Each map value is decoded as an `ApiNode`, under the name it has in the JSON object.
    return ApiEvaluationLogic{.nodes = object.required<std::map<std::string, ApiNode>>("nodes")};
}

ApiInterceptAction fromJson(const JsonValue& value, std::type_identity<ApiInterceptAction>) {
    const auto object = value.object();
    return ApiInterceptAction{
        .actionType = object.required<std::string>("actionType"),
        .actionId = object.required<std::string>("actionId"),
    };
}

ApiEmbeddedData::ApiEmbeddedDataValueType fromJson(
    const JsonValue& value, std::type_identity<ApiEmbeddedData::ApiEmbeddedDataValueType>) {
    const auto text = value.as<std::string>();
    const auto type = apiEmbeddedDataValueTypeFromRaw(text);
    // Matching is exact: "DOUBLE" gives `doubleValue`, while "double" or "Double" fails here, with
    // the text quoted in the message.
    if (!type) value.fail("\"" + text + "\" is not an embedded-data value type");
    return *type;
}

ApiEmbeddedData::ApiSourceData fromJson(const JsonValue& value,
                                        std::type_identity<ApiEmbeddedData::ApiSourceData>) {
    const auto object = value.object();
    return ApiEmbeddedData::ApiSourceData{
        .key = object.required<std::string>("key"),
        .valueType = object.required<ApiEmbeddedData::ApiEmbeddedDataValueType>("valueType"),
    };
}

ApiEmbeddedData::ApiDestinationEmbeddedData fromJson(
    const JsonValue& value, std::type_identity<ApiEmbeddedData::ApiDestinationEmbeddedData>) {
    const auto object = value.object();
    return ApiEmbeddedData::ApiDestinationEmbeddedData{.key = object.required<std::string>("key")};
}

// Both halves are required objects, and the source half's "valueType" must be one of the four raw
// values.
ApiEmbeddedData fromJson(const JsonValue& value, std::type_identity<ApiEmbeddedData>) {
    const auto object = value.object();
    return ApiEmbeddedData{
        .sourceData = object.required<ApiEmbeddedData::ApiSourceData>("sourceData"),
        .destinationEmbeddedData =
            object.required<ApiEmbeddedData::ApiDestinationEmbeddedData>("destinationEmbeddedData"),
    };
}

// All seven members must be present, and "interceptRevision" must read as a 64-bit integer.
ApiInterceptDefinition fromJson(const JsonValue& value, std::type_identity<ApiInterceptDefinition>) {
    const auto object = value.object();
    return ApiInterceptDefinition{
        .interceptId = object.required<std::string>("interceptId"),
        .projectId = object.required<std::string>("projectId"),
        .interceptRevision = object.required<std::int64_t>("interceptRevision"),
        .evaluationLogic = object.required<ApiEvaluationLogic>("evaluationLogic"),
        .actions = object.required<std::vector<ApiInterceptAction>>("actions"),
        .interceptStatus = object.required<std::string>("interceptStatus"),
        .embeddedData = object.required<std::vector<ApiEmbeddedData>>("embeddedData"),
    };
}

}  // namespace tvm
