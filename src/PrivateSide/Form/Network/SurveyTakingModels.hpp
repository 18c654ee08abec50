#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "PrivateSide/ActionModel/EmbeddedDataProcessor.hpp"
#include "PrivateSide/Common/Network/ApiError.hpp"
#include "PrivateSide/Common/Network/JsonDecoding.hpp"
#include "PrivateSide/Form/Model/AnyJSONValue.hpp"

namespace tvm {

/// One chosen option of a choice answer.
struct SurveyChoiceSelection {
    bool selected = false;
    std::optional<std::string> text{};  // absent: no "text" member

    bool operator==(const SurveyChoiceSelection&) const = default;
};

/// One element's answer as the survey-taking service receives it: "choices" for choice answers, "value"
/// (an integer score or a text) for the others. Absent members are left out of the JSON.
struct SurveyAnswer {
    std::string elementId;
    std::optional<std::map<std::string, SurveyChoiceSelection>> choices{};
    std::optional<AnyJSONValue> value{};

    bool operator==(const SurveyAnswer&) const = default;
};

/// The body that opens a survey session.
struct OpenSurveySessionRequest {
    AnyJSONValue surveyConnection;
    std::string language;
    std::optional<EmbeddedDataValues> embeddedData{};  // absent: no "embeddedData" member
};

/// The reply to an opening: only "sessionId" is read.
struct OpenSurveySessionResponse {
    std::string sessionId;
};

/// The body that submits one page's answers into a session.
struct SubmitSurveyResponsesRequest {
    AnyJSONValue surveyConnection;
    std::vector<SurveyAnswer> answers;
};

nlohmann::json toJson(const SurveyChoiceSelection& selection);
nlohmann::json toJson(const SurveyAnswer& answer);
nlohmann::json toJson(const OpenSurveySessionRequest& request);
nlohmann::json toJson(const SubmitSurveyResponsesRequest& request);
OpenSurveySessionResponse fromJson(const JsonValue& value, std::type_identity<OpenSurveySessionResponse>);

/// Why a survey-taking request failed: always the request's own error. No text of its own: where it is
/// logged, its description is the case name with the request error, as
/// `requestFailed(Request failed with status code 500.)`.
class SurveyTakingError {
public:
    static SurveyTakingError requestFailed(ApiError error) { return SurveyTakingError(std::move(error)); }

    const ApiError& apiError() const noexcept { return error_; }
    std::string description() const;

    friend bool operator==(const SurveyTakingError&, const SurveyTakingError&) = default;

private:
    explicit SurveyTakingError(ApiError error) : error_(std::move(error)) {}

    ApiError error_;
};

}  // namespace tvm
