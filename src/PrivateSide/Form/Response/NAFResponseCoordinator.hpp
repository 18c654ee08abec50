#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/Form/Model/NAFAnswer.hpp"
#include "PrivateSide/Form/Network/SurveyTakingModels.hpp"
#include "PrivateSide/Form/Response/NAFSurveyResponseManager.hpp"
#include "platform/concurrency/Executor.hpp"
#include "platform/concurrency/Task.hpp"

namespace tvm {

/// Brings a form's answers to its survey session, one service operation after another. Main thread only.
///
/// Every operation (opening the session, submitting a page) is a task on the main actor that first waits
/// for the operation put in order before it, so each starts only when the previous one has completely
/// finished, its network traffic included. The tasks hold the manager and are never cancelled: what was
/// put in order runs to its end even after the form (and this coordinator) has gone.
class NAFResponseCoordinator {
public:
    /// `mainExecutor`: where the operations' tasks run (the main actor; tests may pass the same).
    NAFResponseCoordinator(std::shared_ptr<NAFSurveyResponseManaging> responseManager,
                           std::string languageCode, Required<TovenmarkLogProtocol> logger,
                           concurrency::Executor mainExecutor);

    NAFResponseCoordinator(const NAFResponseCoordinator&) = delete;
    NAFResponseCoordinator& operator=(const NAFResponseCoordinator&) = delete;

    /// Puts the opening of the session in order, once; later calls do nothing.
    void start();

    /// Translates a page's answers and puts their submission in order; returns at once. Opens the session
    /// first (with an error line) when `start()` has not been called yet. An empty choice list cannot be
    /// sent and is left out with an error line; the page is submitted even when nothing is left.
    void record(std::vector<NAFElementAnswer> answers);

    bool hasStarted() const noexcept { return hasStarted_; }

    /// The operation put in order last (finished from the start), for callers that must know when all
    /// of it has reached the service.
    const concurrency::TaskHandle<void>& responseQueue() const noexcept { return responseQueue_; }

private:
    using Operation = std::function<concurrency::Task<void>(NAFSurveyResponseManaging&)>;

    void enqueue(Operation operation);
    void enqueueStartSession();

    std::shared_ptr<NAFSurveyResponseManaging> responseManager_;
    std::string languageCode_;
    Required<TovenmarkLogProtocol> logger_;
    concurrency::Executor mainExecutor_;
    concurrency::TaskHandle<void> responseQueue_;  // an empty handle stands for a finished empty task
    bool hasStarted_ = false;
};

/// A page's answer as the service receives it; none for a choice answer without ids, which cannot be sent.
std::optional<SurveyAnswer> makeSurveyAnswer(const NAFElementAnswer& answer);

}  // namespace tvm
