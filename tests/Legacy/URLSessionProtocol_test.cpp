/*
 * Checks the callback-style URL session that wraps a network client. A data task sends nothing
 * until it is resumed, and its completion is handed the body and status, or an error alone,
 * exactly once. A fake session answers each load and a recording log captures the client's own
 * lines. CallbackSessionRecorder keeps what each completion received behind a mutex, because a
 * completion can run on another thread while the test polls. With the main loop's executor as
 * delegate queue the completion must run on the main thread; without one it must run off it.
 */
#include "PrivateSide/Legacy/Services/URLSessionProtocol.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/FakeURLSession.hpp"
#include "support/RecordingLog.hpp"
#include "support/Wait.hpp"

using foundation::FakeURLSession;
using foundation::URLError;
using foundation::URLErrorCode;

namespace {

constexpr const char* kCallbackAddress = "https://legacy.example/VistrelEngine/metric";

// What one completion was handed, and whether it ran on the main actor.
struct HandedOver {
    bool onMain = false;
    std::optional<std::string> body;
    std::optional<int> status;
    std::optional<URLError> error;
};

class CallbackSessionRecorder {
public:
    tvm::URLSessionProtocol::CompletionHandler handler() {
        // The handler captures this, so the recorder has to outlive every task it is given to;
        // each call appends one HandedOver, so a duplicate completion shows up as a second entry.
        return [this](std::optional<std::vector<std::uint8_t>> data,
                      std::optional<foundation::HTTPURLResponse> response, std::optional<URLError> error) {
            HandedOver handed;
            handed.onMain = concurrency::MainLoop::isMainThread();
            // The body is rebuilt from the raw bytes only when data came, so a missing body stays
            // nullopt instead of turning into an empty string.
            if (data) handed.body.emplace(data->begin(), data->end());
            if (response) handed.status = response->statusCode();
            handed.error = std::move(error);
            // Only the append is locked, since the completion may run on a pool thread while
            // handed() is read from the test thread.
            std::lock_guard lock(mutex_);
            handed_.push_back(std::move(handed));
        };
    }
    // Returns a copy, so callers inspect a snapshot without holding the lock.
    std::vector<HandedOver> handed() const {
        std::lock_guard lock(mutex_);
        return handed_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<HandedOver> handed_;
};

// With no replyLimit the request carries no maximum; the limit case passes 4 so that a 10-byte
// reply exceeds it.
foundation::URLRequest callbackRequest(std::optional<std::size_t> replyLimit = std::nullopt) {
    foundation::URLRequest request(*foundation::URL::make(kCallbackAddress));
    request.setHTTPMethod("POST");
    request.setMaximumResponseBytes(replyLimit);
    return request;
}

}  // namespace

// The callback session is a network client's plain load: every status reaches the completion with its
// body, a transport failure or a reply past the request's limit as the error alone, once per task
// however often it is resumed, on the delegate queue.
TEST(PlatformURLSession, CompletionsGetTheLoadsOutcomeOnceOnTheDelegateQueue) {
    struct Case {
        FakeURLSession::Answer answer;
        std::optional<std::size_t> replyLimit;
        std::optional<std::string> body;
        std::optional<int> status;
        std::optional<URLError> error;
    };
    const URLError timedOut{URLErrorCode::timedOut, "idle"};
    // A 404 still counts as a load with a body, not an error; the last case sends "0123456789", 10
    // bytes against a limit of 4, so only dataLengthExceedsMaximum may reach the completion, with
    // no body and no status.
    const std::vector<Case> cases{
        {FakeURLSession::Reply{200, {}, "ok"}, std::nullopt, "ok", 200, std::nullopt},
        {FakeURLSession::Reply{404, {}, "gone"}, std::nullopt, "gone", 404, std::nullopt},
        {std::unexpected(timedOut), std::nullopt, std::nullopt, std::nullopt, timedOut},
        {FakeURLSession::Reply{200, {}, "0123456789"}, 4, std::nullopt, std::nullopt,
         URLError{URLErrorCode::dataLengthExceedsMaximum, ""}},
    };
    for (const auto& c : cases) {
        // The trace names the case by its expected body, or by the expected error's text when
        // there is none.
        SCOPED_TRACE(c.body.value_or(c.error ? c.error->text() : "?"));
        auto fake = std::make_shared<FakeURLSession>();
        fake->setDefault(c.answer);
        auto log = std::make_shared<tvmtest::RecordingLog>();
        tvm::PlatformURLSession session(std::make_shared<tvm::NetworkClient>(fake, log),
                                        concurrency::MainLoop::shared().executor());
        CallbackSessionRecorder recorder;
        auto task = session.dataTask(callbackRequest(c.replyLimit), recorder.handler());
        EXPECT_EQ(fake->requestCount(), 0u);  // nothing is sent before the resume
        task->resume();
        // The second resume must not start a second load or a second completion.
        task->resume();
        ASSERT_TRUE(tvmtest::settleUntil([&] { return !recorder.handed().empty(); }));
        // Whatever is still queued on the main loop is run after the first completion arrives, so
        // a late second delivery would be counted by the size check below.
        concurrency::MainLoop::shared().runPending();
        const auto handed = recorder.handed();
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_TRUE(handed[0].onMain);
        EXPECT_EQ(handed[0].body, c.body);
        EXPECT_EQ(handed[0].status, c.status);
        EXPECT_EQ(handed[0].error.has_value(), c.error.has_value());
        // Only the codes are compared, because the error text given to the fake can differ from
        // the one the client reports.
        if (c.error && handed[0].error) {
            EXPECT_EQ(handed[0].error->code, c.error->code);
        }
        ASSERT_EQ(fake->requestCount(), 1u);
        EXPECT_EQ(fake->requests()[0].httpMethod(), "POST");
        // The load is the client's own: its request line, and its failure line for a failed one.
        EXPECT_EQ(log->linesWith("Sending request").size(), 1u);
        // Every error case, the over-limit reply included, must leave exactly one failure line in
        // the client's log.
        EXPECT_EQ(log->linesWith("Network request failed.").size(), c.error ? 1u : 0u);
    }
}

TEST(PlatformURLSession, WithoutADelegateQueueTheCompletionRunsOnThePool) {
    auto fake = std::make_shared<FakeURLSession>();
    fake->setDefault(FakeURLSession::Reply{200, {}, "ok"});
    // No executor is passed, so there is no delegate queue, and the client gets no log.
    tvm::PlatformURLSession session(std::make_shared<tvm::NetworkClient>(fake, nullptr));
    CallbackSessionRecorder recorder;
    session.dataTask(callbackRequest(), recorder.handler())->resume();
    // waitUntil is used here because nothing has to be drained from the main loop.
    ASSERT_TRUE(tvmtest::waitUntil([&] { return !recorder.handed().empty(); }));
    const auto handed = recorder.handed();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_FALSE(handed[0].onMain);
    EXPECT_EQ(handed[0].body, "ok");
}
