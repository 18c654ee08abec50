#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/emulator/Emulator.hpp"

namespace emulator {

// The survey engine's headless sessions and the survey site's form post, which the embedded feedback
// dialog posts its answers through: the routes, scripted replies for each way they can answer, and
// readers for what a client sent there.

/// Starts a headless session for a survey (the reply names the session and its update address).
inline constexpr std::string_view kHeadlessStartPattern =
    "/unauthenticated-headless-api/v1/forms/{surveyId}/sessions/";
/// Updates a session with answers.
inline constexpr std::string_view kHeadlessUpdatePattern =
    "/unauthenticated-headless-api/v1/forms/{surveyId}/sessions/{sessionId}";
/// The survey site's single form post of answers.
inline constexpr std::string_view kPostResponsePattern = "/KL/PostResponse/";

/// How a scripted reply answers.
enum class SessionReplyKind {
    /// A start: 200 with the session, its update address and its questions. An update or form post:
    /// 200 with "{}".
    valid,
    /// A start: as valid, but "apiUrls" has no "sessionUpdateUrl". An update or form post: as valid.
    missingUpdateAddress,
    /// 200 with JSON that is not a start reply: it names a session and an update address but lacks
    /// "questions", so a strict reader must refuse all of it.
    undecodable,
    /// 500 with a JSON error body.
    serverError,
    /// 200 with an empty body.
    noBody,
};

struct HeadlessQuestion {
    std::string questionId{};
    std::string type{};
};

/// What a scripted start reply names.
struct HeadlessSession {
    std::string sessionId = "FS_scripted";
    std::string updateUrl{};  // "sessionUpdateUrl"
    std::vector<HeadlessQuestion> questions{};
};

/// The update address of `sessionId` of `surveyId` on the emulator at `baseUrl`.
std::string headlessUpdateUrl(std::string_view baseUrl, std::string_view surveyId,
                              std::string_view sessionId);

/// The reply of a session start of that kind.
Reply headlessStartReply(SessionReplyKind kind, const HeadlessSession& session = {});
/// The reply of a session update or a form post of that kind.
Reply sessionUpdateReply(SessionReplyKind kind);

/// Scripts the start route for every survey, the update route for every session, or the form post.
void scriptHeadlessStart(Emulator& emulator, SessionReplyKind kind, const HeadlessSession& session = {});
void scriptHeadlessUpdate(Emulator& emulator, SessionReplyKind kind);
void scriptPostResponse(Emulator& emulator, SessionReplyKind kind);

/// The recorded requests with this method whose path matches `pattern`, in the order received.
std::vector<RecordedRequest> requestsMatching(const Emulator& emulator, std::string_view method,
                                              std::string_view pattern);

/// The fields of a form body ("application/x-www-form-urlencoded") in order, names and values
/// percent-decoded and "+" read as a space, as a server reads them. A malformed escape is kept as sent.
std::vector<std::pair<std::string, std::string>> formFields(std::string_view body);

}  // namespace emulator
