#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>

#include "PrivateSide/Common/Network/JsonDecoding.hpp"

namespace tvm {

/// The reply of a legacy-format form's definition request. The definition document itself is read by
/// the embedded dialog's own model; until then it is kept as it came.
struct ApiLegacyNAFDefinitionResponse {
    nlohmann::json nativeAppFeedbackDefinition;
};

inline ApiLegacyNAFDefinitionResponse fromJson(const JsonValue& value,
                                               std::type_identity<ApiLegacyNAFDefinitionResponse>) {
    const auto object = value.object();
    return {object.required<JsonValue>("nativeAppFeedbackDefinition").json()};
}

/// A legacy-format form ready to be shown, as far as the feedback feature reads it.
struct LegacyNAFDefinition {
    struct Options {
        std::string surveyVersionId;
        std::string surveyId;  // the survey whose "surveyTaken:" stamp a display writes
        bool operator==(const Options&) const = default;
    };

    std::string nativeAppFeedbackId;
    Options options;

    bool operator==(const LegacyNAFDefinition&) const = default;
};

}  // namespace tvm
