/*
 * Decodes the SDK configuration reply into plain structs, and reads the intercepts array as a
 * vector of ApiIntercept values that the first overload below decodes.
 */
#include "PrivateSide/Definitions/ApiSdkConfigResponse.hpp"

namespace tvm {

// Braced initialisation reads the members in declaration order, which is the order they are checked.

ApiIntercept fromJson(const JsonValue& value, std::type_identity<ApiIntercept>) {
    // A member that is missing or of the wrong type fails the decode here; when several are bad,
    // the first in declaration order decides the error.
    const auto object = value.object();
    return ApiIntercept{
        .interceptName = object.required<std::string>("interceptName"),
        .interceptId = object.required<std::string>("interceptId"),
        .interceptRevision = object.required<std::int64_t>("interceptRevision"),
    };
}

ApiSdkConfigResponse fromJson(const JsonValue& value, std::type_identity<ApiSdkConfigResponse>) {
    const auto object = value.object();
    return ApiSdkConfigResponse{
        .brandId = object.required<std::string>("brandId"),
        .projectId = object.required<std::string>("projectId"),
        .interceptsList = object.required<std::vector<ApiIntercept>>("interceptsList"),
        .brandDc = object.required<std::string>("brandDc"),
    };
}

}  // namespace tvm
