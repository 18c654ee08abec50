#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/HTTPURLResponse.hpp"
#include "platform/foundation/URLError.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/foundation/URLSession.hpp"

namespace tvm {

// The two collaborators the response manager reaches beyond the logger and the interaction reporter:
// the URL session that sends its requests, and the store of the survey-taken stamp. Kept as small
// interfaces so the legacy layer's session and properties store can stand behind them.

/// One request of the manager; nothing is sent before `resume()`.
class ResponseDataTask {
public:
    virtual ~ResponseDataTask() = default;
    virtual void resume() = 0;
};

/// Called once when the request ends: with the body and the reply, or with the transport's error.
using ResponseDataTaskCompletion = std::function<void(std::optional<std::vector<std::uint8_t>> data,
                                                      std::optional<foundation::HTTPURLResponse> response,
                                                      std::optional<foundation::URLError> error)>;

/// Starts the manager's requests. Completions run on the session's callback queue, never inline.
class ResponseURLSession {
public:
    virtual ~ResponseURLSession() = default;
    virtual std::shared_ptr<ResponseDataTask> dataTask(foundation::URLRequest request,
                                                       ResponseDataTaskCompletion completion) = 0;
};

/// The platform's URL session behind that seam: each resumed request is one task on the global
/// executor, whose threads run the completion. A completion that throws is caught there.
class PlatformResponseURLSession final : public ResponseURLSession {
public:
    explicit PlatformResponseURLSession(std::shared_ptr<foundation::URLSession> session);
    std::shared_ptr<ResponseDataTask> dataTask(foundation::URLRequest request,
                                               ResponseDataTaskCompletion completion) override;

private:
    std::shared_ptr<foundation::URLSession> session_;
};

/// Where a survey is stamped as taken (the legacy properties' "Tovenmark_TST_" + survey id record).
/// Callable from any thread.
class SurveyTakenStamping {
public:
    virtual ~SurveyTakenStamping() = default;
    virtual void setSurveyTaken(const std::string& surveyId) = 0;
};

}  // namespace tvm
