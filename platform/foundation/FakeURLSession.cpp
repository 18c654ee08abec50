/*
 * Implements a scripted test session. data() records each request and chooses its answer under
 * mutex_. Outside the lock it then validates the request, checks for cancellation, waits while the
 * session is held, and builds the reply. choose() expects mutex_ to be held. hold() and release()
 * share holding_ and held_, and the parking step re-checks holding_ under the lock, so a release
 * that happens between the choice and the wait is not missed.
 */
#include "platform/foundation/FakeURLSession.hpp"

#include <algorithm>

namespace foundation {

// An empty match takes the next request, whatever its URL.
void FakeURLSession::enqueue(Answer answer, std::string match) {
    std::lock_guard lock(mutex_);
    queued_.push_back(Queued{std::move(match), std::move(answer)});
}

void FakeURLSession::setRoute(std::string urlOrPath, Answer answer) {
    std::lock_guard lock(mutex_);
    // Setting an existing key replaces its answer in place, so each key keeps one route.
    for (auto& [key, value] : routes_) {
        if (key == urlOrPath) {
            value = std::move(answer);
            return;
        }
    }
    routes_.emplace_back(std::move(urlOrPath), std::move(answer));
}

void FakeURLSession::setDefault(Answer answer) {
    std::lock_guard lock(mutex_);
    default_ = std::move(answer);
}

void FakeURLSession::hold() {
    std::lock_guard lock(mutex_);
    holding_ = true;
}

void FakeURLSession::release() {
    std::vector<concurrency::Continuation<bool>> waiting;
    {
        std::lock_guard lock(mutex_);
        holding_ = false;
        // Continuations are resumed after unlocking, so a resumed request can lock the session's
        // mutex again without deadlocking.
        waiting.swap(held_);
    }
    for (auto& continuation : waiting) continuation.tryResume(true);
}

std::size_t FakeURLSession::heldCount() const {
    std::lock_guard lock(mutex_);
    // Entries that were already resumed stay in held_ until release(), so only unresumed ones are
    // counted.
    return static_cast<std::size_t>(
        std::count_if(held_.begin(), held_.end(), [](const auto& c) { return !c.isResumed(); }));
}

std::vector<URLRequest> FakeURLSession::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t FakeURLSession::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

std::size_t FakeURLSession::cancelledCount() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

FakeURLSession::Answer FakeURLSession::choose(const URLRequest& request) {
    const std::string withoutQuery = request.url() ? request.url()->stringWithoutQuery() : std::string();
    const std::string path = request.url() ? request.url()->path() : std::string();
    auto matches = [&](const std::string& key) { return key == withoutQuery || key == path; };
    for (auto it = queued_.begin(); it != queued_.end(); ++it) {
        if (it->match.empty() || matches(it->match)) {
            Answer answer = std::move(it->answer);
            // Erasing makes a queued answer single-use; the remaining answers keep their order.
            queued_.erase(it);
            return answer;
        }
    }
    // The URL without its query is tried before the path, so a route for the full URL wins.
    for (const auto& key : {withoutQuery, path}) {
        for (const auto& [route, answer] : routes_) {
            if (route == key) return answer;
        }
    }
    return default_;
}

URLSessionResult FakeURLSession::cancelled() {
    std::lock_guard lock(mutex_);
    ++cancelled_;
    return std::unexpected(URLError{URLErrorCode::cancelled, "the task was cancelled"});
}

concurrency::Task<URLSessionResult> FakeURLSession::data(URLRequest request) {
    Answer answer;
    bool wait = false;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        answer = choose(request);
        // holding_ is read when the request arrives; a request that arrives after release() never
        // waits.
        wait = holding_;
    }
    // Validation comes after recording, so rejected requests still appear in requests().
    if (auto valid = validate(request); !valid) co_return std::unexpected(valid.error());
    const bool cancelledBefore = co_await concurrency::isCancelled();
    if (cancelledBefore) co_return cancelled();
    if (wait) {
        auto park = [this](concurrency::Continuation<bool> continuation) {
            std::unique_lock lock(mutex_);
            if (holding_) {
                held_.push_back(std::move(continuation));
                return;
            }
            lock.unlock();
            continuation.tryResume(true);  // released in the meantime
        };
        auto released = co_await concurrency::withContinuation<bool>(std::move(park));
        // false means the wait ended without a release, and this is counted as a cancellation.
        if (!released) co_return cancelled();
    }
    if (!answer) co_return std::unexpected(answer.error());
    // For example, a limit of 10 with an 11-byte body fails, even when the reply has an error
    // status.
    if (const auto limit = request.maximumResponseBytes(); limit && answer->body.size() > *limit) {
        // As the real session fails a reply beyond the request's limit.
        co_return std::unexpected(URLError{URLErrorCode::dataLengthExceedsMaximum, "the reply is too large"});
    }
    std::vector<std::uint8_t> body(answer->body.begin(), answer->body.end());
    // The answer was copied out under the lock, so later changes to the script do not affect this
    // reply.
    co_return URLSessionData{std::move(body),
                             HTTPURLResponse(*request.url(), answer->statusCode, answer->headers)};
}

}  // namespace foundation
