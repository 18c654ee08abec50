/*
 * Encodes survey-taking request bodies as JSON objects and decodes the session-opening reply. Each
 * `toJson` fills a `JsonObjectWriter` in a fixed member order and nests the other overloads for
 * inner values. Optional members are written only when present.
 */
#include "PrivateSide/Form/Network/SurveyTakingModels.hpp"

#include <utility>

#include "PrivateSide/Common/Network/JsonEncoding.hpp"

namespace tvm {

nlohmann::json toJson(const SurveyChoiceSelection& selection) {
    JsonObjectWriter object;
    object.add("selected", selection.selected);
    object.addIfPresent("text", selection.text);
    return std::move(object).take();
}

nlohmann::json toJson(const SurveyAnswer& answer) {
    JsonObjectWriter object;
    object.add("elementId", answer.elementId);
    object.addIfPresent("choices", answer.choices);
    // A present value is encoded through the `AnyJSONValue` overload, so scores and texts keep
    // their JSON type.
    if (answer.value) object.add("value", toJson(*answer.value));
    return std::move(object).take();
}

nlohmann::json toJson(const OpenSurveySessionRequest& request) {
    JsonObjectWriter object;
    object.add("surveyConnection", toJson(request.surveyConnection));
    object.add("language", request.language);
    object.addIfPresent("embeddedData", request.embeddedData);
    return std::move(object).take();
}

nlohmann::json toJson(const SubmitSurveyResponsesRequest& request) {
    JsonObjectWriter object;
    object.add("surveyConnection", toJson(request.surveyConnection));
    object.add("answers", request.answers);
    return std::move(object).take();
}

OpenSurveySessionResponse fromJson(const JsonValue& value, std::type_identity<OpenSurveySessionResponse>) {
    // Only `sessionId` is read from the reply, and every other member is ignored.
    return OpenSurveySessionResponse{.sessionId = value.object().required<std::string>("sessionId")};
}

std::string SurveyTakingError::description() const {
    // The request error's message is placed between the parentheses as it is, with no quoting or
    // escaping.
    return "requestFailed(" + error_.errorMessage() + ")";
}

}  // namespace tvm
