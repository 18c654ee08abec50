#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/EmbeddedFeedback/SurveyResponseValue.hpp"
#include "PrivateSide/Legacy/Services/ResponsePostingSeams.hpp"
#include "PrivateSide/Legacy/Services/URLSessionProtocol.hpp"
#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"
#include "platform/concurrency/CriticalSection.hpp"
#include "platform/foundation/HTTPURLResponse.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLError.hpp"

namespace tvm {

/// What the embedded feedback dialog's screens hold of the manager of their answers. Callable from any
/// thread; the screens call it on the main thread.
class ResponseManagerProtocol {
public:
    virtual ~ResponseManagerProtocol() = default;

    virtual std::optional<std::string> interceptId() const = 0;
    virtual std::optional<std::string> actionId() const = 0;

    /// A copy of the answers collected since the last post.
    virtual SurveyResponses surveyResponses() const = 0;
    /// Replaces all collected answers.
    virtual void setSurveyResponses(SurveyResponses responses) = 0;
    /// Stores (or replaces) the answer to one survey question.
    virtual void setSurveyResponse(const std::string& questionId, SurveyResponseValue answer) = 0;

    /// Sends the collected answers; returns at once, the requests complete later. Never throws.
    virtual void postResponses() = 0;
};

/// The values a manager is made with, in the order the display gives them.
struct ResponseManagerConfiguration {
    std::optional<std::string> surveyId{};       // required for posting
    std::optional<std::string> interceptId{};    // required for posting
    std::optional<std::string> actionId{};       // the submit report is skipped without it
    std::optional<std::string> surveyBaseUrl{};  // required for posting in both modes
    bool useHeadless = true;                     // false: the single form post
    std::string zeltPath{};                      // base address of the survey engine's headless interface
    std::map<std::string, std::string> embeddedData{};
    std::optional<std::string> surveyVersionId{};
    std::shared_ptr<URLSessionProtocol> urlSession{};            // sends the requests
    std::shared_ptr<SurveyTakenStamping> tovenmarkProperties{};  // for the survey-taken stamp
    std::optional<std::string> langCode{};                       // sent as embedded data "T_Language"

    // Where the manager's lines and submit reports go (none: no line, no report).
    std::shared_ptr<TovenmarkLogProtocol> logger{};
    std::shared_ptr<BrevolaEventReporter> eventReporter{};
    Required<Clock> clock;  // "now" of the submit reports; a configuration cannot be made without it
};

/// Collects the answers of one display of the embedded feedback dialog and posts them to the survey
/// engine: through a headless session (a start, whose reply names the session and its update address,
/// then one update with every answer collected), or, when made without headless sessions, as one form
/// post to the survey site. A successful post (2xx) is reported as a submit; the headless road also
/// stamps the survey as taken when the update is sent.
///
/// The screens write answers on the main thread while replies complete on the URL session's callback
/// queue: the session, its update address, the question types and the answers sit behind one lock.
/// Requests hold the manager, so it lives until its last reply has been handled.
class ResponseManager final : public ResponseManagerProtocol,
                              public std::enable_shared_from_this<ResponseManager> {
    struct Passkey {};

public:
    /// Body bytes a reply may have: a session start names the survey's questions; an update or a form
    /// post is only acknowledged. A bigger reply fails as too large.
    static constexpr std::size_t maximumSessionStartReplyBytes = 1u << 20;
    static constexpr std::size_t maximumAcknowledgementBytes = 64u << 10;

    static std::shared_ptr<ResponseManager> make(ResponseManagerConfiguration configuration);
    ResponseManager(Passkey, ResponseManagerConfiguration configuration);

    std::optional<std::string> interceptId() const override { return configuration_.interceptId; }
    std::optional<std::string> actionId() const override { return configuration_.actionId; }
    const std::optional<std::string>& surveyId() const noexcept { return configuration_.surveyId; }

    SurveyResponses surveyResponses() const override;
    void setSurveyResponses(SurveyResponses responses) override;
    void setSurveyResponse(const std::string& questionId, SurveyResponseValue answer) override;

    /// The latest session opened, its update address, and the question types of the latest start reply.
    std::optional<std::string> zeltSession() const;
    std::optional<foundation::URL> updateUrl() const;
    std::map<std::string, std::string> questionTypes() const;

    void postResponses() override;

    /// `zeltPath` + "/unauthenticated-headless-api/v1/forms/" + the survey id as one path segment +
    /// "/sessions/", with the query item "T_SurveyVersionID" when a version is given (also an empty one).
    /// None when the address does not form a URL, or the survey id is empty, "." or "..".
    static std::optional<foundation::URL> makeHeadlessSessionURL(
        std::string_view zeltPath, std::string_view surveyId,
        const std::optional<std::string>& surveyVersionId);

    /// The update body: {"sessionId", "advance": true, "embeddedData", "responses": the encoded answers}.
    static nlohmann::json makeSessionUpdateBody(const std::string& sessionId,
                                                const std::map<std::string, std::string>& embeddedData,
                                                const SurveyResponses& responses,
                                                const std::map<std::string, std::string>& questionTypes);

    /// The answers as the survey engine takes them: under a question of type "mc", a list answer becomes
    /// {its first choice's "Value": {"selected": true, "text": its "Text" or ""}} and a text answer
    /// {the text: {"selected": true}}; every other answer stays as it is. An "mc" list answer without a
    /// choice or without a "Value" has no encoding and is left out.
    static nlohmann::json encodeResponses(const SurveyResponses& responses,
                                          const std::map<std::string, std::string>& questionTypes);

    /// The form post's body: "T_PostResponse=" + the answers' JSON + "&ED=" + the embedded data's JSON,
    /// each encoded as a form value. None when either cannot be written.
    enum class FormBodyError { responses, embeddedData, encoding };
    static std::expected<std::string, FormBodyError> makeFormPostBody(
        const SurveyResponses& responses, const std::map<std::string, std::string>& embeddedData);

private:
    struct State {
        std::optional<std::string> zeltSession{};
        std::optional<foundation::URL> updateUrl{};
        std::map<std::string, std::string> questionTypes{};
        SurveyResponses surveyResponses{};
    };

    void postHeadless(const std::string& interceptId, const std::string& surveyId);
    void postForm(const std::string& interceptId, const std::string& surveyId);

    void handleSessionStart(const std::optional<std::vector<std::uint8_t>>& data,
                            const std::optional<foundation::HTTPURLResponse>& response,
                            const std::optional<foundation::URLError>& error, const std::string& interceptId,
                            const std::string& surveyId);
    void handleSessionUpdateResponse(const std::optional<foundation::HTTPURLResponse>& response,
                                     const std::optional<foundation::URLError>& error,
                                     const std::string& interceptId);
    void handleFormPostResponse(const std::optional<foundation::HTTPURLResponse>& response,
                                const std::optional<foundation::URLError>& error,
                                const std::string& interceptId);
    void reportSubmit(const std::string& interceptId);

    /// The reply's update address, when it stays on the survey site's scheme and host: the update
    /// carries every answer and the host's embedded data, so a reply must not send them elsewhere.
    std::optional<foundation::URL> acceptedUpdateURL(const std::string& text) const;

    void logError(std::string_view message, const LogMetadata& metadata = {}) const;
    void logInfo(std::string_view message, const LogMetadata& metadata = {}) const;

    const ResponseManagerConfiguration configuration_;
    concurrency::CriticalSection<State> state_;
};

}  // namespace tvm
