// The survey-taking service's one decoded reply, the session opening's, decoded as the survey-taking
// client decodes it. Its session id then names the path the form's answers are submitted to: whatever
// the id holds, a submission request that is built goes to that session's path on the service's host,
// with the id as one path segment, and to no other path, query or fragment. (A submission's reply is
// not decoded: only its status counts.)
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "PrivateSide/Common/Network/PathSegment.hpp"
#include "PrivateSide/Common/Network/RequestFactory.hpp"
#include "PrivateSide/Form/Network/SurveyTakingApiClient.hpp"
#include "PrivateSide/Form/Network/SurveyTakingModels.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "fuzz/FuzzReplies.hpp"

namespace {

// The submission request as the survey-taking client builds it for `sessionId`.
void checkSubmissionRequest(const std::string& sessionId) {
    const std::string path =
        std::string(tvm::SurveyTakingApiClient::servicePath) + "/v1/sessions/" + sessionId + "/responses";
    const std::string address = std::string(tvmfuzz::kCoreBase) + path;
    const bool safe = !sessionId.empty() && tvm::isSafePathSegment(sessionId);
    const tvm::SubmitSurveyResponsesRequest body{.surveyConnection = tvm::AnyJSONValue::string("SV_1"),
                                                 .answers = {}};
    const auto request = safe ? tvmfuzz::requestFactory().makeRequest(address, "POST", {}, {}, body)
                              : std::expected<foundation::URLRequest, tvm::ApiError>(
                                    tvmfuzz::requestFactory().refuseAddress(address));
    tvmfuzz::requestGoesOnlyTo(request, path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto decoded = tvmfuzz::decodeReply<tvm::OpenSurveySessionResponse>(bytes);
    if (!decoded || !*decoded) return 0;
    const auto& sessionId = (*decoded)->sessionId;
    TVM_FUZZ_CHECK(sessionId == tvmfuzz::documentOf(bytes).at("sessionId").get<std::string>());
    checkSubmissionRequest(sessionId);
    return 0;
}
