/*
 * A response manager double that keeps the survey responses in a public map. `postResponses`
 * appends the current map to `posted` and then clears it, so each entry of `posted` is one batch,
 * and answers set after a post start the next batch. The ids start as "SI_1" and "LNAF_1", and
 * tests may change them.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/EmbeddedFeedback/ResponseManager.hpp"

namespace dialogtest {

/// Records what the screens store and every post (the answers it would have sent).
class RecordingResponseManager final : public tvm::ResponseManagerProtocol {
public:
    std::optional<std::string> interceptId() const override { return interceptId_; }
    std::optional<std::string> actionId() const override { return actionId_; }
    tvm::SurveyResponses surveyResponses() const override { return responses; }
    void setSurveyResponses(tvm::SurveyResponses replacement) override { responses = std::move(replacement); }
    // Setting a question again replaces its earlier answer, since the map holds one value per
    // question id.
    void setSurveyResponse(const std::string& questionId, tvm::SurveyResponseValue answer) override {
        responses[questionId] = std::move(answer);
    }
    // Posting with nothing set still appends an empty batch.
    void postResponses() override {
        posted.push_back(responses);
        responses.clear();
    }

    std::optional<std::string> interceptId_ = "SI_1";
    std::optional<std::string> actionId_ = "LNAF_1";
    tvm::SurveyResponses responses;
    std::vector<tvm::SurveyResponses> posted;
};

}  // namespace dialogtest
