#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "PrivateSide/Common/Network/JsonDecoding.hpp"

namespace tvm {

/// One intercept the project's configuration lists.
struct ApiIntercept {
    std::string interceptName;
    std::string interceptId;
    std::int64_t interceptRevision = 0;
};

/// The project's SDK configuration as the core service sends it. Decoded strictly: one bad member
/// anywhere fails the whole document; members it does not name are ignored.
struct ApiSdkConfigResponse {
    std::string brandId;
    std::string projectId;
    std::vector<ApiIntercept> interceptsList;  // document order; may be empty or repeat an intercept
    std::string brandDc;
};

ApiIntercept fromJson(const JsonValue& value, std::type_identity<ApiIntercept>);
ApiSdkConfigResponse fromJson(const JsonValue& value, std::type_identity<ApiSdkConfigResponse>);

}  // namespace tvm
