/*
 * Converts the headless session start reply and its questions between JSON and the model. Decoding
 * reads each required member by key, and a member that is absent or of another type fails the
 * whole reply. Encoding writes back the same keys: three for the reply and two for each question.
 */
#include "PrivateSide/EmbeddedFeedback/HeadlessStartResponse.hpp"

#include "PrivateSide/Common/Network/JsonEncoding.hpp"

namespace tvm {

// The three members are read in turn, and one failure ends the decoding, so a partly filled reply
// is never returned.
HeadlessStartResponse fromJson(const JsonValue& value, std::type_identity<HeadlessStartResponse>) {
    const auto object = value.object();
    HeadlessStartResponse response;
    response.sessionId = object.required<std::string>("sessionId");
    response.apiUrls = object.required<std::map<std::string, std::string>>("apiUrls");
    response.questions = object.required<std::vector<HeadlessStartResponse::Question>>("questions");
    return response;
}

HeadlessStartResponse::Question fromJson(const JsonValue& value,
                                         std::type_identity<HeadlessStartResponse::Question>) {
    const auto object = value.object();
    HeadlessStartResponse::Question question;
    question.questionId = object.required<std::string>("questionId");
    question.type = object.required<std::string>("type");
    return question;
}

nlohmann::json toJson(const HeadlessStartResponse& response) {
    JsonObjectWriter object;
    object.add("sessionId", response.sessionId);
    object.add("apiUrls", response.apiUrls);
    object.add("questions", response.questions);
    // The writer is used as an rvalue, so it hands over the object it built and is not touched
    // again.
    return std::move(object).take();
}

nlohmann::json toJson(const HeadlessStartResponse::Question& question) {
    JsonObjectWriter object;
    object.add("questionId", question.questionId);
    object.add("type", question.type);
    return std::move(object).take();
}

}  // namespace tvm
