#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "PrivateSide/Common/Network/JsonDecoding.hpp"

namespace tvm {

/// The survey engine's reply to a headless session start. Every member is required; members the model
/// does not name are ignored, and one missing or wrongly typed member fails the whole reply.
struct HeadlessStartResponse {
    /// One question of the survey and its type ("mc" for multiple choice).
    struct Question {
        std::string questionId{};  // "questionId"
        std::string type{};        // "type"
        bool operator==(const Question&) const = default;
    };

    std::string sessionId{};                       // "sessionId"
    std::map<std::string, std::string> apiUrls{};  // "apiUrls"; the manager reads "sessionUpdateUrl"
    std::vector<Question> questions{};             // "questions"

    bool operator==(const HeadlessStartResponse&) const = default;
};

HeadlessStartResponse fromJson(const JsonValue& value, std::type_identity<HeadlessStartResponse>);
HeadlessStartResponse::Question fromJson(const JsonValue& value,
                                         std::type_identity<HeadlessStartResponse::Question>);
nlohmann::json toJson(const HeadlessStartResponse& response);
nlohmann::json toJson(const HeadlessStartResponse::Question& question);

}  // namespace tvm
