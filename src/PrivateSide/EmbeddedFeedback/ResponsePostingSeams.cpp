/*
 * Puts the platform's URL session behind the manager's request seam. `dataTask` only packs the
 * session, request and completion into a task object, and `resume` starts one coroutine on the
 * global executor. That coroutine awaits the platform's data call and hands the completion either
 * the body and reply or the transport's error. A task starts at most once, and a task made without
 * a session never sends or completes.
 */
#include "PrivateSide/EmbeddedFeedback/ResponsePostingSeams.hpp"

#include <exception>
#include <utility>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Task.hpp"

namespace tvm {
namespace {

concurrency::Task<void> load(std::shared_ptr<foundation::URLSession> session, foundation::URLRequest request,
                             ResponseDataTaskCompletion completion) {
    // The request is moved into the call here, so the task keeps no copy of it afterwards.
    auto loading = session->data(std::move(request));
    auto result = co_await std::move(loading);
    // Only `std::exception` faults from the completion are caught here; the await above sits
    // outside this block.
    try {
        if (result) {
            completion(std::move(result->first), std::move(result->second), std::nullopt);
        } else {
            completion(std::nullopt, std::nullopt, std::move(result.error()));
        }
    } catch (const std::exception&) {
        // The completion handles its own faults; nothing may unwind into the executor.
    }
}

class PlatformResponseDataTask final : public ResponseDataTask {
public:
    PlatformResponseDataTask(std::shared_ptr<foundation::URLSession> session, foundation::URLRequest request,
                             ResponseDataTaskCompletion completion)
        : session_(std::move(session)), request_(std::move(request)), completion_(std::move(completion)) {}

    // `request_` and `completion_` are moved out below, so the `resumed_` flag keeps a second
    // resume from sending an emptied request.
    void resume() override {
        if (resumed_ || !session_) return;
        resumed_ = true;
        concurrency::spawn(concurrency::GlobalExecutor::executor(),
                           load(session_, std::move(request_), std::move(completion_)));
    }

private:
    std::shared_ptr<foundation::URLSession> session_;
    foundation::URLRequest request_;
    ResponseDataTaskCompletion completion_;
    bool resumed_ = false;
};

}  // namespace

PlatformResponseURLSession::PlatformResponseURLSession(std::shared_ptr<foundation::URLSession> session)
    : session_(std::move(session)) {}

std::shared_ptr<ResponseDataTask> PlatformResponseURLSession::dataTask(
    foundation::URLRequest request, ResponseDataTaskCompletion completion) {
    return std::make_shared<PlatformResponseDataTask>(session_, std::move(request), std::move(completion));
}

}  // namespace tvm
