#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/ActionModel/EmbeddedDataProcessor.hpp"
#include "PrivateSide/Common/Network/ServiceClient.hpp"
#include "PrivateSide/Form/Model/AnyJSONValue.hpp"
#include "PrivateSide/Form/Network/SurveyTakingModels.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/URLQueryItem.hpp"

namespace tvm {

/// The survey-taking service as the form's session manager sees it: open one session, submit pages into
/// it. Each call sends exactly one request and never retries.
///
/// Arguments are taken by value: name them before the `co_await` (g++ 12 mishandles class-type
/// coroutine arguments built from temporaries inside a co_await expression).
class SurveyTakingApiClientProtocol {
public:
    virtual ~SurveyTakingApiClientProtocol() = default;

    /// Opens a session and answers its id.
    virtual concurrency::Task<std::expected<std::string, SurveyTakingError>> openSession(
        AnyJSONValue surveyConnection, std::string language,
        std::optional<EmbeddedDataValues> embeddedData) = 0;

    /// Submits one page's answers, in the order given, into the session.
    virtual concurrency::Task<std::expected<void, SurveyTakingError>> submitResponses(
        std::string sessionId, AnyJSONValue surveyConnection, std::vector<SurveyAnswer> answers) = 0;
};

/// The survey-taking client of one form, for its brand and project, talking to
/// `<core base>/brevola-survey-taking-service`. Immutable: every request's task holds a copy of the
/// client's state, so any number of requests may run at once and the client may go away meanwhile.
class SurveyTakingApiClient final : public SurveyTakingApiClientProtocol, public ProjectClient {
public:
    /// The path under the core base address.
    static constexpr std::string_view servicePath = "/brevola-survey-taking-service";
    /// Body bytes a reply may have (a session id, an acknowledgement); a bigger one fails as too large.
    static constexpr std::size_t maximumReplyBytes = 256u << 10;

    SurveyTakingApiClient(std::string brandId, std::string projectId, ServiceClientBase base);

    /// POST <service>/v1/sessions.
    concurrency::Task<std::expected<std::string, SurveyTakingError>> openSession(
        AnyJSONValue surveyConnection, std::string language,
        std::optional<EmbeddedDataValues> embeddedData) override;

    /// POST <service>/v1/sessions/<sessionId>/responses. A session id that could reach another path, a
    /// query or a fragment is refused as an invalid address and nothing is sent.
    concurrency::Task<std::expected<void, SurveyTakingError>> submitResponses(
        std::string sessionId, AnyJSONValue surveyConnection, std::vector<SurveyAnswer> answers) override;

    /// The query items every request of this client starts with: "T_CLIENT_VERSION" (a bare name without
    /// a version), "T_DEVICE_OS_VERSION", "T_CLIENT_TYPE", "T_PROJECT_ID", "T_BRAND_ID".
    concurrency::Task<std::vector<foundation::URLQueryItem>> baseQueryItems() const;
};

/// The client the form factory makes for each form: the run's brand, project and client base (which
/// carries the client type read once from the client details).
std::shared_ptr<SurveyTakingApiClientProtocol> makeSurveyTakingClient(std::string brandId,
                                                                      std::string projectId,
                                                                      ServiceClientBase base);

}  // namespace tvm
