#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "platform/concurrency/Executor.hpp"
#include "platform/foundation/HTTPURLResponse.hpp"
#include "platform/foundation/URLError.hpp"
#include "platform/foundation/URLRequest.hpp"

namespace tvm {

/// A started-but-not-yet-running load; `resume` sends it.
class URLSessionDataTaskProtocol {
public:
    virtual ~URLSessionDataTaskProtocol() = default;
    virtual void resume() = 0;
};

/// The seam through which the legacy service and the embedded dialog's answers are sent: a data task
/// for a request whose completion gets the body, the reply or the error. Tests hand in a recording one.
class URLSessionProtocol {
public:
    /// Exactly one of `error` and (`data`, `response`) is set.
    using CompletionHandler = std::function<void(std::optional<std::vector<std::uint8_t>> data,
                                                 std::optional<foundation::HTTPURLResponse> response,
                                                 std::optional<foundation::URLError> error)>;

    virtual ~URLSessionProtocol() = default;

    /// A task that sends `request` once resumed and then calls `completionHandler` once.
    virtual std::shared_ptr<URLSessionDataTaskProtocol> dataTask(foundation::URLRequest request,
                                                                 CompletionHandler completionHandler) = 0;

    /// The default network client on the platform's shared URL session behind this seam, without a
    /// logger; created on first use and never destroyed.
    static std::shared_ptr<URLSessionProtocol> shared();
};

/// A network client behind the seam: each task is one plain load of the client (its session's redirect
/// rule, the request's reply limit; any status is handed to the completion). A resumed task is one task
/// on `delegateQueue` (the global executor unless given), where the completion runs; a second `resume`
/// does nothing. The load is bounded by the session's own 60-second limit. The legacy callers log their
/// own outcomes, so the client they get has no logger: a failure would otherwise be logged twice, and
/// forwarded to the remote error log that the legacy service itself posts to.
class PlatformURLSession final : public URLSessionProtocol {
public:
    explicit PlatformURLSession(std::shared_ptr<NetworkClientProtocol> client,
                                std::optional<concurrency::Executor> delegateQueue = std::nullopt);

    std::shared_ptr<URLSessionDataTaskProtocol> dataTask(foundation::URLRequest request,
                                                         CompletionHandler completionHandler) override;

private:
    std::shared_ptr<NetworkClientProtocol> client_;
    concurrency::Executor delegateQueue_;
};

}  // namespace tvm
