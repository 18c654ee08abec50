/*
 * Builds the emulator's replies for headless survey sessions and the survey site's form post, and
 * reads back what clients sent. Each SessionReplyKind becomes one fixed Reply, which the script
 * helpers register on the emulator for POST on the route's pattern. requestsMatching and
 * formFields inspect recorded traffic afterwards.
 */
#include "tools/emulator/SurveySessionReplies.hpp"

#include <nlohmann/json.hpp>

#include "tools/emulator/Routes.hpp"

namespace emulator {
namespace {

// Gives -1 for a character that is not a hex digit, which formDecode reads as a malformed escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes form encoding: "a%20b+c" becomes "a b c". A '%' without two hex digits after it, such as
// "%zz" or a trailing "%4", is copied as sent.
std::string formDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::string headlessUpdateUrl(std::string_view baseUrl, std::string_view surveyId,
                              std::string_view sessionId) {
    // No separator is added, so baseUrl should have no trailing "/".
    return std::string(baseUrl) + "/unauthenticated-headless-api/v1/forms/" + std::string(surveyId) +
           "/sessions/" + std::string(sessionId);
}

Reply headlessStartReply(SessionReplyKind kind, const HeadlessSession& session) {
    auto questions = nlohmann::json::array();
    for (const auto& question : session.questions) {
        questions.push_back({{"questionId", question.questionId}, {"type", question.type}});
    }
    nlohmann::json body = {{"sessionId", session.sessionId},
                           {"apiUrls", {{"sessionUpdateUrl", session.updateUrl}}},
                           {"questions", questions}};
    // Builds the valid body first; each other kind removes or replaces one part of it.
    switch (kind) {
        case SessionReplyKind::valid:
            break;
        case SessionReplyKind::missingUpdateAddress:
            // Replaces the whole "apiUrls" object, so the update address stays present under a
            // different key.
            body["apiUrls"] = {{"sessionInfoUrl", session.updateUrl}};
            break;
        case SessionReplyKind::undecodable:
            // Keeps "sessionId" and "apiUrls", so the reply looks like a start but lacks the field
            // a strict reader needs.
            body.erase("questions");
            break;
        case SessionReplyKind::serverError:
        case SessionReplyKind::noBody:
            // A start that fails this way answers exactly as an update would: 500 with the error
            // body, or 200 with an empty body.
            return sessionUpdateReply(kind);
    }
    return Reply{.status = 200, .body = body.dump()};
}

Reply sessionUpdateReply(SessionReplyKind kind) {
    switch (kind) {
        case SessionReplyKind::serverError:
            return Reply{.status = 500, .body = R"({"error":"scripted failure"})"};
        case SessionReplyKind::noBody:
            return Reply{.status = 200, .body = ""};
        case SessionReplyKind::undecodable:
            return Reply{.status = 200, .body = "not json"};
        case SessionReplyKind::valid:
        case SessionReplyKind::missingUpdateAddress:
            break;
    }
    // The valid and missingUpdateAddress kinds answer alike here, since an update reply carries no
    // address.
    return Reply{.status = 200, .body = "{}"};
}

void scriptHeadlessStart(Emulator& emulator, SessionReplyKind kind, const HeadlessSession& session) {
    emulator.script("POST", std::string(kHeadlessStartPattern), headlessStartReply(kind, session));
}

void scriptHeadlessUpdate(Emulator& emulator, SessionReplyKind kind) {
    emulator.script("POST", std::string(kHeadlessUpdatePattern), sessionUpdateReply(kind));
}

void scriptPostResponse(Emulator& emulator, SessionReplyKind kind) {
    emulator.script("POST", std::string(kPostResponsePattern), sessionUpdateReply(kind));
}

std::vector<RecordedRequest> requestsMatching(const Emulator& emulator, std::string_view method,
                                              std::string_view pattern) {
    std::vector<RecordedRequest> found;
    for (auto& request : emulator.requests()) {
        // The method is passed as the pattern, so "*" collects requests of every method.
        if (methodMatches(method, request.method) && matchPath(pattern, request.path())) {
            found.push_back(std::move(request));
        }
    }
    return found;
}

std::vector<std::pair<std::string, std::string>> formFields(std::string_view body) {
    std::vector<std::pair<std::string, std::string>> fields;
    // An empty body yields no fields, while a trailing '&' still yields one empty field: "a&&b="
    // gives ("a",""), ("",""), ("b","").
    if (body.empty()) return fields;
    std::size_t start = 0;
    while (true) {
        const auto end = body.find('&', start);
        // With no further '&', the field runs to the end of the body.
        const auto field = body.substr(start, end == std::string_view::npos ? body.npos : end - start);
        const auto equals = field.find('=');
        if (equals == std::string_view::npos) {
            fields.emplace_back(formDecode(field), "");
        } else {
            fields.emplace_back(formDecode(field.substr(0, equals)), formDecode(field.substr(equals + 1)));
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return fields;
}

}  // namespace emulator
