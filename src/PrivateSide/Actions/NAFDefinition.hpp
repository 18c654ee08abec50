#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>

#include "PrivateSide/Common/Network/JsonDecoding.hpp"

namespace tvm {

/// The reply of a native form's definition request. The definition document itself is read by the
/// form's own model; until then it is kept as it came.
struct ApiNAFDefinitionResponse {
    nlohmann::json nativeAppFeedbackDefinition;
};

inline ApiNAFDefinitionResponse fromJson(const JsonValue& value,
                                         std::type_identity<ApiNAFDefinitionResponse>) {
    const auto object = value.object();
    return {object.required<JsonValue>("nativeAppFeedbackDefinition").json()};
}

/// A native form ready to be shown, as far as the feedback feature reads it.
struct NAFDefinition {
    std::string nativeAppFeedbackId;
    std::optional<std::string> surveyId;  // none: the display writes no "surveyTaken:" stamp

    bool operator==(const NAFDefinition&) const = default;
};

}  // namespace tvm
