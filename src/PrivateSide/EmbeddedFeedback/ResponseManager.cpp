/*
 * Keeps a survey's answers under a lock and posts them in one of two ways, chosen by
 * configuration. The headless way opens a session with one POST and records the session id,
 * question types and an update address from the reply. It then sends the answers to that address
 * in a second POST. The form way sends the answers and embedded data as a single form-encoded
 * POST. Each path takes the answers out of the shared state in the same locked step that builds
 * its body. Completions hold a shared pointer to the manager, and a 2xx reply leads to a submit
 * event.
 */
#include "PrivateSide/EmbeddedFeedback/ResponseManager.hpp"

#include <exception>
#include <utility>

#include "PrivateSide/Common/Network/FormEncoding.hpp"
#include "PrivateSide/Common/Network/JSONCodec.hpp"
#include "PrivateSide/Common/Network/JsonBytes.hpp"
#include "PrivateSide/EmbeddedFeedback/HeadlessStartResponse.hpp"
#include "PrivateSide/Reporting/ReportingEvent.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/foundation/URLRequest.hpp"

namespace tvm {
namespace {

// Every request built by makePostRequest times out after 60 seconds.
constexpr std::chrono::milliseconds kRequestTimeout{60'000};

// Only A–Z are lowered; every other byte, including non-ASCII ones, stays as it is, so those
// compare exactly.
std::string asciiLowercased(std::string text) {
    for (auto& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The reply-size cap is set on the request itself: 'maximumSessionStartReplyBytes' for a session
// start and 'maximumAcknowledgementBytes' for a post.
foundation::URLRequest makePostRequest(const foundation::URL& url, std::string_view contentType,
                                       std::size_t maximumReplyBytes) {
    foundation::URLRequest request(url, foundation::URLRequest::CachePolicy::useProtocolCachePolicy,
                                   kRequestTimeout);
    request.setMaximumResponseBytes(maximumReplyBytes);
    request.setHTTPMethod("POST");
    request.setValue(contentType, "Content-Type");
    return request;
}

// std::map iterates in key order, so the object's keys come out sorted.
nlohmann::json textMap(const std::map<std::string, std::string>& map) {
    auto object = nlohmann::json::object();
    for (const auto& [key, value] : map) object[key] = value;
    return object;
}

nlohmann::json responsesJson(const SurveyResponses& responses) {
    auto object = nlohmann::json::object();
    for (const auto& [key, value] : responses) object[key] = toJson(value);
    return object;
}

// Inclusive bounds: 204 counts as success, while 199 and 304 do not.
bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

}  // namespace

// A text answer becomes a JSON string. A list of choices becomes an array of objects. For example,
// [{"Text":"Red","Value":"3"}] stays one object with those two keys.
nlohmann::json toJson(const SurveyResponseValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    auto list = nlohmann::json::array();
    for (const auto& choice : std::get<std::vector<SurveyResponseChoice>>(value))
        list.push_back(textMap(choice));
    return list;
}

// Every instance is created here inside a shared_ptr, which the shared_from_this calls in the
// posting paths require.
std::shared_ptr<ResponseManager> ResponseManager::make(ResponseManagerConfiguration configuration) {
    return std::make_shared<ResponseManager>(Passkey{}, std::move(configuration));
}

ResponseManager::ResponseManager(Passkey, ResponseManagerConfiguration configuration)
    : configuration_(std::move(configuration)) {}

// ---- State --------------------------------------------------------------------------------------

SurveyResponses ResponseManager::surveyResponses() const {
    // Returns a copy taken under the lock, so callers never see a half-written map.
    return state_.withLock([](const State& state) { return state.surveyResponses; });
}

void ResponseManager::setSurveyResponses(SurveyResponses responses) {
    // Replaces every stored answer, including those for questions absent from `responses`.
    state_.withLock([&responses](State& state) { state.surveyResponses = std::move(responses); });
}

void ResponseManager::setSurveyResponse(const std::string& questionId, SurveyResponseValue answer) {
    // A second answer for the same question id overwrites the first.
    state_.withLock(
        [&questionId, &answer](State& state) { state.surveyResponses[questionId] = std::move(answer); });
}

std::optional<std::string> ResponseManager::zeltSession() const {
    return state_.withLock([](const State& state) { return state.zeltSession; });
}

std::optional<foundation::URL> ResponseManager::updateUrl() const {
    return state_.withLock([](const State& state) { return state.updateUrl; });
}

std::map<std::string, std::string> ResponseManager::questionTypes() const {
    return state_.withLock([](const State& state) { return state.questionTypes; });
}

// ---- Bodies and addresses -----------------------------------------------------------------------

std::optional<foundation::URL> ResponseManager::makeHeadlessSessionURL(
    std::string_view zeltPath, std::string_view surveyId, const std::optional<std::string>& surveyVersionId) {
    // As a path segment, "." or ".." would be resolved into the forms directory or its parent
    // rather than a form, and an empty id would name the directory itself.
    if (surveyId.empty() || surveyId == "." || surveyId == "..") return std::nullopt;
    // The id is one path segment: "/", "?", "#" and "%" in it cannot change what the request names.
    const std::string address = std::string(zeltPath) + "/unauthenticated-headless-api/v1/forms/" +
                                percentEncodeUnreserved(surveyId) + "/sessions/";
    // The version id travels only as the T_SurveyVersionID query item, and only when one is
    // configured.
    std::vector<foundation::URLQueryItem> items;
    if (surveyVersionId) items.push_back({"T_SurveyVersionID", *surveyVersionId});
    auto url = foundation::URLComponents::make(address, items);
    // An engine address without scheme or host would name nothing the session could reach.
    if (!url || !url->scheme() || url->scheme()->empty() || !url->host() || url->host()->empty()) {
        return std::nullopt;
    }
    return std::move(*url);
}

// Only questions recorded as type "mc" are reshaped; any other type, or no recorded type, is
// encoded as toJson gives it.
nlohmann::json ResponseManager::encodeResponses(const SurveyResponses& responses,
                                                const std::map<std::string, std::string>& questionTypes) {
    auto encoded = nlohmann::json::object();
    for (const auto& [questionId, answer] : responses) {
        const auto type = questionTypes.find(questionId);
        if (type == questionTypes.end() || type->second != "mc") {
            encoded[questionId] = toJson(answer);
            continue;
        }
        if (const auto* text = std::get_if<std::string>(&answer)) {
            // A text multiple-choice answer becomes its own key: "Red" gives
            // {"Red":{"selected":true}}.
            encoded[questionId] = {{*text, {{"selected", true}}}};
            continue;
        }
        const auto& choices = std::get<std::vector<SurveyResponseChoice>>(answer);
        // Only the first choice is sent. An empty list, or a first choice without "Value", leaves
        // the question out of the body entirely.
        if (choices.empty()) continue;
        const auto& first = choices.front();
        const auto value = first.find("Value");
        if (value == first.end()) continue;
        const auto text = first.find("Text");
        // Example: [{"Value":"3","Text":"Red"}] gives {"3":{"selected":true,"text":"Red"}}. With
        // no "Text" the text is "".
        encoded[questionId] = {
            {value->second,
             {{"selected", true}, {"text", text == first.end() ? std::string() : text->second}}}};
    }
    return encoded;
}

nlohmann::json ResponseManager::makeSessionUpdateBody(
    const std::string& sessionId, const std::map<std::string, std::string>& embeddedData,
    const SurveyResponses& responses, const std::map<std::string, std::string>& questionTypes) {
    // "advance" is always true, so the update asks the engine to move the session on past these
    // answers.
    return {{"sessionId", sessionId},
            {"advance", true},
            {"embeddedData", textMap(embeddedData)},
            {"responses", encodeResponses(responses, questionTypes)}};
}

// Each stage is caught on its own, so the error says whether the answers or the embedded data
// failed to serialise.
std::expected<std::string, ResponseManager::FormBodyError> ResponseManager::makeFormPostBody(
    const SurveyResponses& responses, const std::map<std::string, std::string>& embeddedData) {
    std::string responsesText;
    std::string embeddedDataText;
    try {
        const auto bytes = jsonBytes(responsesJson(responses));
        responsesText.assign(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        return std::unexpected(FormBodyError::responses);
    }
    try {
        const auto bytes = jsonBytes(textMap(embeddedData));
        embeddedDataText.assign(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        return std::unexpected(FormBodyError::embeddedData);
    }
    // Each text is one form value: "&", "=" and "+" in an answer stay inside it.
    auto body = formURLEncode({{"T_PostResponse", responsesText}, {"ED", embeddedDataText}});
    // Any body that does not show the two named fields in this order is reported as an encoding
    // failure and not sent.
    if (body.find("&ED=") == std::string::npos || !body.starts_with("T_PostResponse=")) {
        return std::unexpected(FormBodyError::encoding);
    }
    return body;
}

// ---- Posting ------------------------------------------------------------------------------------

void ResponseManager::postResponses() {
    // All three identifiers are required for either path; the first one missing is logged and
    // stops the post. Any std::exception thrown by either path is logged here and does not escape.
    try {
        const auto& config = configuration_;
        if (!config.surveyBaseUrl) {
            logError("Could not post response because surveyBase url is not defined");
            return;
        }
        if (!config.surveyId) {
            logError("Could not post response because survey Id is not defined");
            return;
        }
        if (!config.interceptId) {
            logError("Could not post response because intercept Id is not defined");
            return;
        }
        if (config.useHeadless) {
            postHeadless(*config.interceptId, *config.surveyId);
        } else {
            postForm(*config.interceptId, *config.surveyId);
        }
    } catch (const std::exception& exception) {
        logError("Error posting survey response", {{"error", exception.what()}});
    }
}

void ResponseManager::postHeadless(const std::string& interceptId, const std::string& surveyId) {
    const auto url =
        makeHeadlessSessionURL(configuration_.zeltPath, surveyId, configuration_.surveyVersionId);
    if (!url) {
        logError("Could not construct ZELT URL");
        logError("Could not create ZELT session URL");
        return;
    }
    // Only the session-start reply gets the larger cap; update and form acknowledgements use
    // 'maximumAcknowledgementBytes'.
    auto request = makePostRequest(*url, "application/json", maximumSessionStartReplyBytes);
    auto embeddedData = nlohmann::json::object();
    // Without a language code the body is {"embeddedData":{}}.
    if (configuration_.langCode) embeddedData["T_Language"] = *configuration_.langCode;
    try {
        request.setHTTPBody(jsonBytes({{"embeddedData", embeddedData}}));
    } catch (const std::exception&) {
        // Only a failure to allocate comes here: the start goes without a body.
    }
    // With no URL session configured, nothing is sent and nothing is logged.
    if (!configuration_.urlSession) return;
    // The ids are captured by value and the manager by shared pointer, so both outlive this call
    // until the reply arrives.
    auto completion = [self = shared_from_this(), interceptId, surveyId](auto data, auto response,
                                                                         auto error) {
        self->handleSessionStart(data, response, error, interceptId, surveyId);
    };
    auto task = configuration_.urlSession->dataTask(std::move(request), std::move(completion));
    // A null task means no request goes out.
    if (task) task->resume();
}

void ResponseManager::handleSessionStart(const std::optional<std::vector<std::uint8_t>>& data,
                                         const std::optional<foundation::HTTPURLResponse>& /*response*/,
                                         const std::optional<foundation::URLError>& error,
                                         const std::string& interceptId, const std::string& surveyId) {
    // Data absent means the transfer failed; the answers stay in state for a later post.
    if (!data) {
        // The whole text, not the code's description alone: a refused redirect names the refused host.
        logError("Failed to start survey session", {{"error", error ? error->text() : "No data received"}});
        return;
    }
    const auto decoded = JSONCodec().decodeResponse<HeadlessStartResponse>(*data);
    std::optional<foundation::URL> replyUpdateUrl;
    bool hasUpdateAddress = false;
    if (decoded) {
        const auto entry = decoded->apiUrls.find("sessionUpdateUrl");
        hasUpdateAddress = entry != decoded->apiUrls.end();
        // acceptedUpdateURL may reject the address, which leaves replyUpdateUrl empty even though
        // the key was present.
        if (hasUpdateAddress) replyUpdateUrl = acceptedUpdateURL(entry->second);
    }

    enum class Outcome { missingUpdateAddress, noSession, noUpdateUrl, update };
    struct Plan {
        Outcome outcome = Outcome::update;
        std::string sessionId{};
        std::optional<foundation::URL> updateUrl{};
        SurveyResponses responses{};
        std::map<std::string, std::string> questionTypes{};
    };
    // One critical section from reading the reply to taking the answers, so a reply completing for an
    // earlier post can never pair one session with another's address or answers.
    const Plan plan = state_.withLock([&](State& state) {
        Plan result;
        if (decoded) {
            for (const auto& question : decoded->questions) {
                // Types from later replies are merged in, overwriting any earlier type for the
                // same question id.
                state.questionTypes[question.questionId] = question.type;
            }
            // The session id is kept even when the reply lacks an update address.
            state.zeltSession = decoded->sessionId;
            if (!hasUpdateAddress) {
                result.outcome = Outcome::missingUpdateAddress;
                return result;
            }
            // A rejected address stores an empty value here, replacing any earlier one, so the
            // check below ends in noUpdateUrl.
            state.updateUrl = replyUpdateUrl;
        } else if (!state.zeltSession) {
            result.outcome = Outcome::noSession;
            return result;
        }
        if (!state.updateUrl) {
            result.outcome = Outcome::noUpdateUrl;
            return result;
        }
        result.sessionId = *state.zeltSession;
        result.updateUrl = state.updateUrl;
        result.questionTypes = state.questionTypes;
        // The answers leave with this body: a later post sends only newer ones, even if this one fails.
        result.responses = std::exchange(state.surveyResponses, {});
        return result;
    });

    // Logging happens after the lock is released, so the logger never runs inside the critical
    // section.
    if (!decoded) logError("Error decoding response from ZELT");
    switch (plan.outcome) {
        case Outcome::missingUpdateAddress:
            logError("Unable to parse sessionUpdateUrl");
            return;
        case Outcome::noSession:
            logError("Error getting ZELT session");
            return;
        case Outcome::noUpdateUrl:
            logError("Error getting ZELT URL");
            return;
        case Outcome::update:
            break;
    }

    // In the update outcome the locked step guarantees updateUrl is set.
    auto request = makePostRequest(*plan.updateUrl, "application/json", maximumAcknowledgementBytes);
    try {
        request.setHTTPBody(jsonBytes(makeSessionUpdateBody(plan.sessionId, configuration_.embeddedData,
                                                            plan.responses, plan.questionTypes)));
    } catch (const std::exception&) {
        // The request is still built and sent, without a body, and the answers already taken are
        // not put back.
        logError("Error serializing survey body");
    }
    if (!configuration_.urlSession) return;
    auto completion = [self = shared_from_this(), interceptId](auto /*data*/, auto response, auto error) {
        self->handleSessionUpdateResponse(response, error, interceptId);
    };
    auto task = configuration_.urlSession->dataTask(std::move(request), std::move(completion));
    // The survey is marked taken once the update task is created, before any reply and even when
    // dataTask returned no task.
    if (configuration_.tovenmarkProperties) configuration_.tovenmarkProperties->setSurveyTaken(surveyId);
    if (task) task->resume();
}

// An error is logged and ends here, and a missing response ends silently. Otherwise the status is
// logged and only 2xx reports a submit: 201 reports, 400 only logs.
void ResponseManager::handleSessionUpdateResponse(const std::optional<foundation::HTTPURLResponse>& response,
                                                  const std::optional<foundation::URLError>& error,
                                                  const std::string& interceptId) {
    if (error) {
        logError("Error posting survey response", {{"error", error->text()}});
        return;
    }
    if (!response) return;
    logInfo("Survey response sent", {{"statusCode", std::to_string(response->statusCode())}});
    if (isSuccess(response->statusCode())) reportSubmit(interceptId);
}

// Posts to surveyBaseUrl followed by "/KL/PostResponse/", with SurveyId and InterceptId as query
// items. The answers and embedded data go as the form fields T_PostResponse and ED.
void ResponseManager::postForm(const std::string& interceptId, const std::string& surveyId) {
    auto components = foundation::URLComponents::parse(*configuration_.surveyBaseUrl + "/KL/PostResponse/");
    if (!components) {
        logError("Unable to create URL components for PostResponse");
        logError("Could not construct request URL for posting response");
        return;
    }
    components->setQueryItems(
        std::vector<foundation::URLQueryItem>{{"SurveyId", surveyId}, {"InterceptId", interceptId}});
    const auto url = components->url();
    if (!url) {
        logError("Unable to construct request URL from components");
        logError("Could not construct request URL for posting response");
        return;
    }
    // Built and taken in one section: answers stored meanwhile stay for the next post.
    const auto body = state_.withLock([this](State& state) -> std::expected<std::string, FormBodyError> {
        auto made = makeFormPostBody(state.surveyResponses, configuration_.embeddedData);
        // The answers are cleared only when a body was made; a failed build leaves them stored for
        // the next post.
        if (made) state.surveyResponses.clear();
        return made;
    });
    if (!body) {
        switch (body.error()) {
            case FormBodyError::responses:
                logError("Could not stringify responses");
                break;
            case FormBodyError::embeddedData:
                logError("Could not stringify embedded data");
                break;
            case FormBodyError::encoding:
                logError("Unable to percent encode response data");
                break;
        }
        return;
    }
    auto request = makePostRequest(*url, "application/x-www-form-urlencoded", maximumAcknowledgementBytes);
    request.setHTTPBody(std::vector<std::uint8_t>(body->begin(), body->end()));
    // By this point the answers are already cleared, so returning here drops them.
    if (!configuration_.urlSession) return;
    auto completion = [self = shared_from_this(), interceptId](auto /*data*/, auto response, auto error) {
        self->handleFormPostResponse(response, error, interceptId);
    };
    auto task = configuration_.urlSession->dataTask(std::move(request), std::move(completion));
    if (task) task->resume();
}

// Same rules as the session-update handler, with its own log messages.
void ResponseManager::handleFormPostResponse(const std::optional<foundation::HTTPURLResponse>& response,
                                             const std::optional<foundation::URLError>& error,
                                             const std::string& interceptId) {
    if (error) {
        logError("Error posting response", {{"error", error->text()}});
        return;
    }
    if (!response) return;
    logInfo("Response sent", {{"statusCode", std::to_string(response->statusCode())}});
    if (isSuccess(response->statusCode())) reportSubmit(interceptId);
}

// Needs actionId to report anything. The event's location is the intercept followed by a
// native-app-feedback action. Its time is the clock's milliseconds since 1970, so the clock must
// be set whenever an event reporter is.
void ResponseManager::reportSubmit(const std::string& interceptId) {
    const auto& actionId = configuration_.actionId;
    if (!actionId) {
        logInfo("Skipping submit event reporting - actionId is not defined");
        return;
    }
    logInfo("Survey response submitted", {{"interceptId", interceptId}, {"actionId", *actionId}});
    if (!configuration_.eventReporter) return;
    configuration_.eventReporter->report(
        ReportingEvent{OperationCategory::submit,
                       {LocationSegment::intercept(interceptId),
                        LocationSegment::action(LocationSegment::ActionType::nativeAppFeedback, *actionId)},
                       configuration_.clock->date().millisecondsSince1970()});
}

namespace {

// The port a URL reaches: its own, else its scheme's.
std::optional<int> effectivePort(const foundation::URL& url, const std::string& scheme) {
    // An explicit port wins; otherwise http means 80 and https means 443. Any other scheme gives
    // none, and two "none" values compare equal.
    if (url.port()) return url.port();
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    return std::nullopt;
}

}  // namespace

// The reply names where the answers go; they may only go back to the engine the session was opened
// with (same scheme, host and port), never to an address a tampered reply chose.
std::optional<foundation::URL> ResponseManager::acceptedUpdateURL(const std::string& text) const {
    // Example: an engine with scheme "HTTPS", host "Engine" and no port, against a reply using
    // "https", "engine" and port 443. Both lower to the same scheme and host, and both ports come
    // to 443, so it is accepted. Port 8443, or scheme "http", is rejected.
    auto url = foundation::URL::make(text);
    if (!url) return std::nullopt;
    const auto engine = foundation::URL::make(configuration_.zeltPath);
    if (!engine || !engine->scheme() || !engine->host() || !url->scheme() || !url->host())
        return std::nullopt;
    const std::string scheme = asciiLowercased(*url->scheme());
    // Passing the reply's scheme for the engine's port is sound, because the schemes were just
    // found equal.
    if (scheme != asciiLowercased(*engine->scheme()) ||
        asciiLowercased(*url->host()) != asciiLowercased(*engine->host()) ||
        effectivePort(*url, scheme) != effectivePort(*engine, scheme)) {
        return std::nullopt;
    }
    return url;
}

void ResponseManager::logError(std::string_view message, const LogMetadata& metadata) const {
    // With no logger configured, messages are dropped.
    if (configuration_.logger) configuration_.logger->logError(LogTag::voc, message, metadata, true);
}

void ResponseManager::logInfo(std::string_view message, const LogMetadata& metadata) const {
    if (configuration_.logger) configuration_.logger->logInfo(LogTag::voc, message, metadata);
}

}  // namespace tvm
