#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/concurrency/Continuation.hpp"
#include "platform/foundation/URLSession.hpp"

namespace foundation {

/// A session for unit tests of the clients: records every request and answers what the test scripted,
/// without any network. Thread-safe.
///
/// How a request is answered, first match wins:
///  1. the oldest queued answer (`enqueue`) whose match is empty or equal to the request's URL without
///     query, or to its path; it is used once;
///  2. the route (`setRoute`) for the URL without query, then the one for the path; used every time;
///  3. the default answer: status 404 with an empty body unless `setDefault` changed it.
/// The request is first checked as the real session checks it (`URLSession::validate`); a body beyond
/// the request's `maximumResponseBytes` fails with `dataLengthExceedsMaximum`.
///
/// `hold()` makes requests wait (each is recorded and has its answer chosen at once) until `release()`;
/// a waiting request whose task is cancelled answers `cancelled`, as does a request whose task was
/// cancelled before it started.
class FakeURLSession final : public URLSession {
public:
    struct Reply {
        int statusCode = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
    };
    using Answer = std::expected<Reply, URLError>;

    void enqueue(Answer answer, std::string match = {});
    void setRoute(std::string urlOrPath, Answer answer);
    void setDefault(Answer answer);

    void hold();
    /// Lets every waiting request go on, and stops holding new ones.
    void release();
    /// Requests waiting now.
    std::size_t heldCount() const;

    /// Every request received, in order.
    std::vector<URLRequest> requests() const;
    std::size_t requestCount() const;
    /// Requests that answered `cancelled` because their task was cancelled.
    std::size_t cancelledCount() const;

    concurrency::Task<URLSessionResult> data(URLRequest request) override;

private:
    struct Queued {
        std::string match;
        Answer answer;
    };

    Answer choose(const URLRequest& request);  // under the lock
    URLSessionResult cancelled();

    mutable std::mutex mutex_;
    std::vector<URLRequest> requests_;
    std::vector<Queued> queued_;
    std::vector<std::pair<std::string, Answer>> routes_;
    Answer default_ = Reply{404, {}, {}};
    bool holding_ = false;
    std::vector<concurrency::Continuation<bool>> held_;
    std::size_t cancelled_ = 0;
};

}  // namespace foundation
