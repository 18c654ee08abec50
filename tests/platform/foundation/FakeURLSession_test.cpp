/*
 * Drives FakeURLSession through the coroutine path a caller would use. load spawns a Task on the
 * global executor that awaits session->data, finish polls until the handle is done and returns its
 * result, and text turns a body into a string. The tests check the order in which a reply is
 * chosen: queued replies first, then URL and path routes, then a default or a 404. They also cover
 * request validation, holding and releasing requests, and cancellation both while a request is
 * held and before it is made.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/FakeURLSession.hpp"
#include "support/Wait.hpp"

using namespace foundation;
using concurrency::Task;
using concurrency::TaskHandle;
using tvmtest::waitUntil;

namespace {

// The result of URL::make is dereferenced without a check, so every address passed here, the
// relative one included, must parse.
URLRequest get(const std::string& address) {
    return URLRequest(*URL::make(address));
}

// Session and request are captured by value, so the coroutine keeps both alive after load returns.
TaskHandle<URLSessionResult> load(std::shared_ptr<URLSession> session, URLRequest request) {
    return concurrency::spawn(concurrency::GlobalExecutor::executor(),
                              [session, request]() -> Task<URLSessionResult> {
                                  auto result = co_await session->data(request);
                                  co_return result;
                              });
}

// A handle with no result after waitUntil gives up becomes an unknown URLError, so a hung task
// fails the expectations without blocking the test.
URLSessionResult finish(const TaskHandle<URLSessionResult>& handle) {
    EXPECT_TRUE(waitUntil([&] { return handle.isFinished(); }));
    auto result = handle.result();
    if (!result) return std::unexpected(URLError{URLErrorCode::unknown, "the task did not finish"});
    return *result;
}

// An error result reads as the text <error>, so text comparisons fail visibly instead of
// dereferencing an error.
std::string text(const URLSessionResult& result) {
    return result ? std::string(result->first.begin(), result->first.end()) : std::string("<error>");
}

}  // namespace

TEST(FakeURLSession, AnswersQueuedThenRoutedThenDefaultAndRecordsRequests) {
    auto fake = std::make_shared<FakeURLSession>();
    // A route is keyed either by a path, which matches any host, or by a full URL. The second
    // argument of enqueue limits a queued reply to one path.
    fake->setRoute("/v1/config", FakeURLSession::Reply{200, {{"X-Request-Id", "r1"}}, "by-path"});
    fake->setRoute("https://other.example/v1/config", FakeURLSession::Reply{200, {}, "by-url"});
    fake->enqueue(FakeURLSession::Reply{201, {}, "queued-for-config"}, "/v1/config");
    fake->enqueue(std::unexpected(URLError{URLErrorCode::notConnectedToInternet, ""}));

    // The unrestricted queued answer goes to the first request, whatever its address.
    auto first = finish(load(fake, get("https://h.example/anything")));
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().code, URLErrorCode::notConnectedToInternet);

    // The path-limited reply ignores the query string, so /v1/config?sdkKey=k still takes it and
    // the queue is left empty.
    auto queued = finish(load(fake, get("https://h.example/v1/config?sdkKey=k")));
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->second.statusCode(), 201);
    EXPECT_EQ(text(queued), "queued-for-config");

    // The queue is used up: the routes answer now, the URL route before the path route.
    auto byPath = finish(load(fake, get("https://h.example/v1/config")));
    EXPECT_EQ(text(byPath), "by-path");
    ASSERT_TRUE(byPath);
    // Header lookup ignores case: the route set X-Request-Id and the test reads x-request-id.
    EXPECT_EQ(byPath->second.value("x-request-id"), "r1");
    EXPECT_EQ(text(finish(load(fake, get("https://other.example/v1/config")))), "by-url");

    auto unrouted = finish(load(fake, get("https://h.example/unknown")));
    ASSERT_TRUE(unrouted);
    // With no queued reply, matching route or default, a request is answered with a 404 response,
    // not with an error.
    EXPECT_EQ(unrouted->second.statusCode(), 404);

    // All five requests are recorded in the order they were made, the one answered with an error
    // included; entry 1 keeps its query string.
    const auto requests = fake->requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[1].url()->absoluteString(), "https://h.example/v1/config?sdkKey=k");
    EXPECT_EQ(requests[4].url()->path(), "/unknown");
}

TEST(FakeURLSession, ChecksRequestsAsTheRealSessionDoes) {
    auto fake = std::make_shared<FakeURLSession>();
    // No URL gives badURL, and an ftp or relative URL gives unsupportedURL, yet each rejected
    // request still counts toward requestCount.
    auto noURL = finish(load(fake, URLRequest()));
    ASSERT_FALSE(noURL);
    EXPECT_EQ(noURL.error().code, URLErrorCode::badURL);
    auto ftp = finish(load(fake, get("ftp://h.example/file")));
    ASSERT_FALSE(ftp);
    EXPECT_EQ(ftp.error().code, URLErrorCode::unsupportedURL);
    auto relative = finish(load(fake, get("/only/a/path")));
    ASSERT_FALSE(relative);
    EXPECT_EQ(relative.error().code, URLErrorCode::unsupportedURL);
    EXPECT_EQ(fake->requestCount(), 3u);
}

TEST(FakeURLSession, HeldRequestsWaitUntilReleasedAndCancellingOneAnswersCancelled) {
    auto fake = std::make_shared<FakeURLSession>();
    fake->setDefault(FakeURLSession::Reply{200, {}, "ok"});
    // While held, requests wait inside the fake until release. heldCount shows when both spawned
    // tasks have reached that point, which must happen before one of them is cancelled.
    fake->hold();
    auto kept = load(fake, get("https://h.example/a"));
    auto dropped = load(fake, get("https://h.example/b"));
    ASSERT_TRUE(waitUntil([&] { return fake->heldCount() == 2; }));
    EXPECT_FALSE(kept.isFinished());

    // Cancelling a held task answers it with cancelled at once and removes it from the held set,
    // while the other keeps waiting.
    dropped.cancel();
    auto cancelled = finish(dropped);
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().code, URLErrorCode::cancelled);
    EXPECT_EQ(fake->cancelledCount(), 1u);
    EXPECT_EQ(fake->heldCount(), 1u);
    EXPECT_FALSE(kept.isFinished());

    // release answers every held request with its reply, here the default.
    fake->release();
    EXPECT_EQ(text(finish(kept)), "ok");
    // Released for good: later requests go straight through.
    EXPECT_EQ(text(finish(load(fake, get("https://h.example/c")))), "ok");
}

TEST(FakeURLSession, ATaskCancelledBeforeItAsksAnswersCancelled) {
    auto fake = std::make_shared<FakeURLSession>();
    auto request = get("https://h.example/a");
    // The task is cancelled before data is called, so the answer is cancelled rather than the 404
    // that an unrouted request would get.
    auto handle = concurrency::spawn(
        concurrency::GlobalExecutor::executor(),
        [fake, request]() -> Task<URLSessionResult> {
            auto result = co_await fake->data(request);
            co_return result;
        },
        /*startCancelled=*/true);
    auto result = finish(handle);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, URLErrorCode::cancelled);
}
