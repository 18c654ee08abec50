/*
 * Adapts a `NetworkClientProtocol` to the data-task seam. `dataTask` only packages the client, the
 * delivery executor, the request and the completion into a `PlatformDataTask`; nothing is sent
 * until `resume`. `resume` starts one coroutine on the executor, which awaits the client's load
 * and then calls the completion once, with either the body and reply or the error. The completion
 * runs on that executor.
 */
#include "PrivateSide/Legacy/Services/URLSessionProtocol.hpp"

#include <atomic>
#include <exception>
#include <utility>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/concurrency/TaskContext.hpp"

namespace tvm {

namespace {

class PlatformDataTask final : public URLSessionDataTaskProtocol {
public:
    PlatformDataTask(std::shared_ptr<NetworkClientProtocol> client, concurrency::Executor queue,
                     foundation::URLRequest request, URLSessionProtocol::CompletionHandler completion)
        : client_(std::move(client)),
          queue_(std::move(queue)),
          request_(std::move(request)),
          completion_(std::move(completion)) {}

    void resume() override {
        // `exchange` makes exactly one `resume` start the load, even when two threads call it at
        // once; every later call returns here.
        if (resumed_.exchange(true)) return;
        // The closure holds the client: a load needs it alive until it ends.
        auto load = [client = client_, request = request_,
                     completion = std::move(completion_)]() mutable -> concurrency::Task<void> {
            auto result = co_await client->load(request);
            // An empty completion still lets the load run, and its result is then dropped.
            if (!completion) co_return;
            // An exception thrown by the completion is caught and reported as a fault, so it
            // cannot escape the spawned task.
            try {
                if (result) {
                    // A successful load gives the body and the reply as a pair; any HTTP status
                    // arrives here rather than as an error.
                    completion(std::move(result->first), std::move(result->second), std::nullopt);
                } else {
                    completion(std::nullopt, std::nullopt, std::move(result.error()));
                }
            } catch (...) {
                concurrency::reportFault("a URL session completion raised an exception");
            }
        };
        concurrency::spawn(queue_, std::move(load));
    }

private:
    std::shared_ptr<NetworkClientProtocol> client_;
    concurrency::Executor queue_;
    foundation::URLRequest request_;
    URLSessionProtocol::CompletionHandler completion_;
    std::atomic<bool> resumed_{false};
};

}  // namespace

PlatformURLSession::PlatformURLSession(std::shared_ptr<NetworkClientProtocol> client,
                                       std::optional<concurrency::Executor> delegateQueue)
    : client_(std::move(client)),
      delegateQueue_(delegateQueue ? std::move(*delegateQueue) : concurrency::GlobalExecutor::executor()) {}

std::shared_ptr<URLSessionDataTaskProtocol> PlatformURLSession::dataTask(
    foundation::URLRequest request, CompletionHandler completionHandler) {
    return std::make_shared<PlatformDataTask>(client_, delegateQueue_, std::move(request),
                                              std::move(completionHandler));
}

}  // namespace tvm
