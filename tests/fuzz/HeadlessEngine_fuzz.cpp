// The headless survey engine's reply to a session start, handled as the embedded dialog's answers are
// posted: a response manager opens a session through a URL session that answers the start with the
// input, and the manager decodes the reply and sends the update it asks for. (The update's own reply is
// not decoded: only its status counts.)
//
// The answers go out only for a start reply that decodes and names an update address; the update then
// goes to the engine's own scheme, host and port whatever address the reply named, and its body names
// the reply's session and carries every answer the dialog gave.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "PrivateSide/EmbeddedFeedback/HeadlessStartResponse.hpp"
#include "PrivateSide/EmbeddedFeedback/ResponseManager.hpp"
#include "PrivateSide/Legacy/Services/URLSessionProtocol.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "fuzz/FuzzReplies.hpp"
#include "platform/foundation/URL.hpp"

namespace {

constexpr std::string_view kEngine = "https://engine.example";

// Answers the first request it sends (the session start) with the reply under test and every later one
// (the update) with an empty 200; keeps what it sent.
class ScriptedSession final : public tvm::URLSessionProtocol {
public:
    explicit ScriptedSession(std::span<const std::uint8_t> startReply)
        : startReply_(startReply.begin(), startReply.end()) {}

    std::shared_ptr<tvm::URLSessionDataTaskProtocol> dataTask(foundation::URLRequest request,
                                                              CompletionHandler completion) override {
        return std::make_shared<Task>(*this, std::move(request), std::move(completion));
    }

    const std::vector<foundation::URLRequest>& sent() const { return sent_; }

private:
    class Task final : public tvm::URLSessionDataTaskProtocol {
    public:
        Task(ScriptedSession& session, foundation::URLRequest request, CompletionHandler completion)
            : session_(session), request_(std::move(request)), completion_(std::move(completion)) {}

        void resume() override {
            session_.sent_.push_back(request_);
            auto body = session_.sent_.size() == 1 ? session_.startReply_ : std::vector<std::uint8_t>{};
            completion_(std::move(body), foundation::HTTPURLResponse(*request_.url(), 200, {}), std::nullopt);
        }

    private:
        ScriptedSession& session_;
        foundation::URLRequest request_;
        CompletionHandler completion_;
    };

    std::vector<std::uint8_t> startReply_;
    std::vector<foundation::URLRequest> sent_;
};

// Host names and schemes compare without letter case, ASCII only.
std::string asciiLowercased(std::string text) {
    for (auto& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::optional<int> effectivePort(const foundation::URL& url) {
    if (url.port()) return url.port();
    return asciiLowercased(url.scheme().value_or("")) == "https" ? std::optional<int>(443) : std::nullopt;
}

void checkUpdate(const foundation::URLRequest& update, const tvm::HeadlessStartResponse& start) {
    const auto engine = foundation::URL::make(kEngine);
    const auto& url = update.url();
    TVM_FUZZ_CHECK(url.has_value() && url->scheme() && url->host());
    TVM_FUZZ_CHECK(asciiLowercased(*url->scheme()) == "https");
    TVM_FUZZ_CHECK(asciiLowercased(*url->host()) == *engine->host());
    TVM_FUZZ_CHECK(effectivePort(*url) == effectivePort(*engine));

    TVM_FUZZ_CHECK(update.httpBody().has_value());
    const auto& bytes = *update.httpBody();
    const auto body = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    TVM_FUZZ_CHECK(body.is_object());
    TVM_FUZZ_CHECK(body.value("sessionId", nlohmann::json()) == start.sessionId);
    TVM_FUZZ_CHECK(body.value("advance", nlohmann::json()) == true);
    const auto responses = body.value("responses", nlohmann::json());
    TVM_FUZZ_CHECK(responses.is_object() && responses.size() == 2);
    TVM_FUZZ_CHECK(responses.contains("QID1") && responses.contains("QID2"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> reply(data, size);
    auto session = std::make_shared<ScriptedSession>(reply);
    const auto manager = tvm::ResponseManager::make(tvm::ResponseManagerConfiguration{
        .surveyId = "SV_1",
        .interceptId = "SI_1",
        .actionId = "LNAF_1",
        .surveyBaseUrl = "https://survey.example",
        .useHeadless = true,
        .zeltPath = std::string(kEngine),
        .embeddedData = {{"plan", "premium"}},
        .surveyVersionId = "SV_1_v3",
        .urlSession = session,
        .langCode = "de",
        .logger = tvmfuzz::quietLog(),
        .clock = tvm::SystemClock::shared(),
    });
    // A rating, and a multiple-choice "other" answer, so an "mc" question type in the reply changes how
    // either is encoded.
    manager->setSurveyResponse("QID1", std::string("4"));
    manager->setSurveyResponse("QID2",
                               std::vector<tvm::SurveyResponseChoice>{{{"Value", "3"}, {"Text", "cheaper"}}});
    manager->postResponses();

    TVM_FUZZ_CHECK(!session->sent().empty());
    const auto start = tvm::JSONCodec().decodeResponse<tvm::HeadlessStartResponse>(reply);
    if (!start || !start->apiUrls.contains("sessionUpdateUrl")) {
        TVM_FUZZ_CHECK(session->sent().size() == 1);
        return 0;
    }
    TVM_FUZZ_CHECK(manager->zeltSession() == start->sessionId);
    TVM_FUZZ_CHECK(session->sent().size() <= 2);
    if (session->sent().size() == 2) checkUpdate(session->sent()[1], *start);
    return 0;
}
