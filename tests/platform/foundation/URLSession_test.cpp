/*
 * Runs URLSessionImpl inside coroutine tasks on the global executor and checks how transport
 * failures, early cancellation and idle timeouts come back as URLErrorCode values. load() spawns a
 * task around session->data, and failureOf() waits up to 30 seconds for it and takes out the error
 * code. transferCount() shows whether a transfer was started or is still open.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>
#include <string>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/URLSessionImpl.hpp"
#include "support/Wait.hpp"

using namespace foundation;
using namespace std::chrono_literals;
using concurrency::Task;
using concurrency::TaskHandle;
using tvmtest::waitUntil;

namespace {

// The lambda captures the shared_ptr, so the session lives as long as the task. startCancelled
// creates the task already cancelled.
TaskHandle<URLSessionResult> load(std::shared_ptr<URLSession> session, URLRequest request,
                                  bool startCancelled = false) {
    return concurrency::spawn(
        concurrency::GlobalExecutor::executor(),
        [session, request]() -> Task<URLSessionResult> {
            auto result = co_await session->data(request);
            co_return result;
        },
        startCancelled);
}

// Returns unknown both when the task has no result and when the load succeeded, so either case
// fails the caller's comparison. The EXPECT also prints the status code of an unexpected success.
URLErrorCode failureOf(const TaskHandle<URLSessionResult>& handle) {
    EXPECT_TRUE(waitUntil([&] { return handle.isFinished(); }, 30s));
    auto result = handle.result();
    if (!result) return URLErrorCode::unknown;
    EXPECT_FALSE(result->has_value()) << "status " << (*result)->second.statusCode();
    return result->has_value() ? URLErrorCode::unknown : result->error().code;
}

// A loopback port nobody listens on: bound once, then closed.
unsigned short closedPort() {
    boost::asio::io_context io;
    // Port 0 asks the system for a free port. The acceptor closes when it goes out of scope, which
    // leaves that port with no listener.
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

URLRequest get(const std::string& address) {
    // Dereferences without a check, so only addresses that URL::make accepts may be passed.
    return URLRequest(*URL::make(address));
}

}  // namespace

TEST(URLSession, TransportFailuresMapToThePlatformCodes) {
    auto session = std::make_shared<URLSessionImpl>();
    struct Case {
        std::string address;
        URLErrorCode code;
    };
    // A name that cannot be resolved, a closed port, non-HTTP schemes and an http URL with no host
    // each map to their own code.
    const std::vector<Case> cases = {
        {"http://nonexistent.invalid/x", URLErrorCode::cannotFindHost},
        {"http://127.0.0.1:" + std::to_string(closedPort()) + "/x", URLErrorCode::cannotConnectToHost},
        {"ftp://127.0.0.1/x", URLErrorCode::unsupportedURL},
        {"file:///etc/passwd", URLErrorCode::unsupportedURL},
        {"http:/no-host", URLErrorCode::badURL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf(load(session, get(c.address))), c.code) << c.address;
    }
    // A request made without a URL fails as badURL.
    EXPECT_EQ(failureOf(load(session, URLRequest())), URLErrorCode::badURL);
    auto cacheOnly = get("http://127.0.0.1/x");
    // With returnCacheDataDontLoad nothing is fetched, so an address with no cached data fails as
    // resourceUnavailable.
    cacheOnly.setCachePolicy(URLRequest::CachePolicy::returnCacheDataDontLoad);
    EXPECT_EQ(failureOf(load(session, cacheOnly)), URLErrorCode::resourceUnavailable);
    // Once the tasks have finished, every transfer must have ended too.
    EXPECT_TRUE(waitUntil([&] { return session->transferCount() == 0; }));
}

TEST(URLSession, ATaskCancelledBeforeItLoadsStartsNoTransfer) {
    auto session = std::make_shared<URLSessionImpl>();
    // A task that starts cancelled must fail as cancelled without ever opening a transfer.
    auto handle = load(session, get("http://127.0.0.1:" + std::to_string(closedPort()) + "/x"), true);
    EXPECT_EQ(failureOf(handle), URLErrorCode::cancelled);
    EXPECT_EQ(session->transferCount(), 0u);
}

TEST(URLSession, ASilentServerTimesOutAfterTheIdleIntervalEvenWhenTheSessionIsGone) {
    // A listener that never accepts: the kernel completes the handshake, then nothing ever answers.
    boost::asio::io_context io;
    // Even though accept() is never called, the kernel backlog completes the handshake. The client
    // connects and then waits for data that never arrives.
    boost::asio::ip::tcp::acceptor silent(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    auto request = get("http://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/x");
    request.setTimeoutInterval(1s);

    auto session = std::make_shared<URLSessionImpl>();
    URLSessionImpl* raw = session.get();  // the task does not keep the session alive
    const auto started = std::chrono::steady_clock::now();
    auto handle = concurrency::spawn(concurrency::GlobalExecutor::executor(),
                                     [raw, request]() -> Task<URLSessionResult> {
                                         auto result = co_await raw->data(request);
                                         co_return result;
                                     });
    // Waits until the transfer is running and then drops the last owner of the session; the
    // transfer must still time out on its own.
    ASSERT_TRUE(waitUntil([&] { return session->transferCount() == 1; }));
    session.reset();
    EXPECT_EQ(failureOf(handle), URLErrorCode::timedOut);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // The bounds leave room for timer slack around the one-second interval and still catch a hang.
    EXPECT_GE(elapsed, 900ms);
    EXPECT_LT(elapsed, 10s);
}
