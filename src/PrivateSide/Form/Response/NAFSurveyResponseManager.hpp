#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/ActionModel/EmbeddedDataProcessor.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Form/Model/AnyJSONValue.hpp"
#include "PrivateSide/Form/Network/SurveyTakingApiClient.hpp"
#include "PrivateSide/Form/Network/SurveyTakingModels.hpp"
#include "platform/concurrency/Task.hpp"

namespace tvm {

/// The form's survey session as the response coordinator sees it. Neither operation reports a result:
/// both end normally whatever happened, having logged it.
class NAFSurveyResponseManaging {
public:
    virtual ~NAFSurveyResponseManaging() = default;

    /// Opens the form's session unless it was opened (or tried) already, and waits until it is open or
    /// has failed.
    virtual concurrency::Task<void> startSession(std::string languageCode) = 0;
    /// Submits one page's answers into the open session, once; skipped when there is no session.
    virtual concurrency::Task<void> submit(std::vector<SurveyAnswer> answers) = 0;
};

/// Opens one survey session per form and submits each page into it, without retry. Thread-safe: its only
/// state, the opening task, is behind a lock that is never held across a wait. The session is opened at
/// most once; a failed opening is never repeated and every later submission is skipped with a log line.
/// An operation's task keeps what it needs alive itself, so the manager may go away meanwhile.
class NAFSurveyResponseManager final : public NAFSurveyResponseManaging {
public:
    /// `embeddedData`: the intercept's resolved embedded data, sent with the opening ("embeddedData" is
    /// left out when absent; the form flow always has a map, possibly empty).
    NAFSurveyResponseManager(std::shared_ptr<SurveyTakingApiClientProtocol> apiClient,
                             AnyJSONValue surveyConnection, std::optional<EmbeddedDataValues> embeddedData,
                             std::shared_ptr<TovenmarkLogProtocol> logger);

    concurrency::Task<void> startSession(std::string languageCode) override;
    concurrency::Task<void> submit(std::vector<SurveyAnswer> answers) override;

private:
    struct State;

    // The operations' bodies hold the state, never the manager.
    static concurrency::Task<void> startSessionWith(std::shared_ptr<State> state, std::string languageCode);
    static concurrency::Task<void> submitWith(std::shared_ptr<State> state,
                                              std::vector<SurveyAnswer> answers);

    std::shared_ptr<State> state_;
};

}  // namespace tvm
