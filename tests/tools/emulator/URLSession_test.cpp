#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/foundation/URLSessionImpl.hpp"
#include "support/TemporaryFile.hpp"
#include "support/Wait.hpp"
#include "tools/emulator/Emulator.hpp"

using namespace foundation;
using namespace std::chrono_literals;
using concurrency::GlobalExecutor;
using concurrency::Task;
using concurrency::TaskHandle;
using tvmtest::waitUntil;

namespace {

TaskHandle<URLSessionResult> load(std::shared_ptr<URLSession> session, URLRequest request) {
    return concurrency::spawn(GlobalExecutor::executor(), [session, request]() -> Task<URLSessionResult> {
        auto result = co_await session->data(request);
        co_return result;
    });
}

URLSessionResult finish(const TaskHandle<URLSessionResult>& handle, std::chrono::milliseconds timeout = 30s) {
    EXPECT_TRUE(waitUntil([&] { return handle.isFinished(); }, timeout));
    auto result = handle.result();
    if (!result) return std::unexpected(URLError{URLErrorCode::unknown, "the task did not finish"});
    return *result;
}

URLErrorCode failureOf(const URLSessionResult& result) {
    EXPECT_FALSE(result.has_value()) << "status " << (result ? result->second.statusCode() : 0);
    return result ? URLErrorCode::unknown : result.error().code;
}

std::string bodyOf(const URLSessionResult& result) {
    return result ? std::string(result->first.begin(), result->first.end())
                  : "<" + result.error().text() + ">";
}

URLRequest get(const std::string& address) {
    return URLRequest(*URL::make(address));
}

emulator::Reply reply(unsigned status, std::string body, emulator::HeaderList headers = {}) {
    emulator::Reply r;
    r.status = status;
    r.body = std::move(body);
    r.headers = std::move(headers);
    return r;
}

std::unique_ptr<emulator::Emulator> startEmulator(emulator::Emulator::Options options = {}) {
    auto emu = std::make_unique<emulator::Emulator>(std::move(options));
    auto started = emu->start();
    EXPECT_TRUE(started) << (started ? "" : started.error());
    return emu;
}

// A file that lives as long as the test.
using tvmtest::TemporaryFile;

}  // namespace

TEST(URLSessionEmulator, FiveHundredRequestsInFlightCompleteWithoutMoreThreads) {
    // 500 client sockets and 500 server sockets in one process: more than the common soft limit of 1024.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur < 4096) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    ASSERT_TRUE(waitUntil([] {
        return tvmtest::countThreadsNamed(GlobalExecutor::threadName) ==
               static_cast<int>(GlobalExecutor::threadCount());
    }));
    const int poolThreads = tvmtest::countThreadsNamed(GlobalExecutor::threadName);

    auto emu = startEmulator();
    emu->script("GET", "/bulk", reply(200, "done"));
    auto gate = emu->hold("GET", "/bulk");
    auto session = std::make_shared<URLSessionImpl>();

    constexpr std::size_t count = 500;
    std::vector<TaskHandle<URLSessionResult>> handles;
    for (std::size_t i = 0; i < count; ++i) {
        auto url = URLComponents::make(emu->baseUrl(), "/bulk", {{"i", std::to_string(i)}});
        ASSERT_TRUE(url);
        handles.push_back(load(session, URLRequest(*url)));
    }
    // Every request is at the server at the same time.
    ASSERT_TRUE(gate->waitForHeld(count, 60s)) << "held: " << gate->heldCount();
    EXPECT_EQ(session->transferCount(), count);
    EXPECT_EQ(tvmtest::countThreadsNamed(GlobalExecutor::threadName), poolThreads);

    gate->release();
    std::size_t succeeded = 0;
    for (auto& handle : handles) {
        auto result = finish(handle, 60s);
        if (result && result->second.statusCode() == 200 && bodyOf(result) == "done") ++succeeded;
    }
    EXPECT_EQ(succeeded, count);
    EXPECT_EQ(tvmtest::countThreadsNamed(GlobalExecutor::threadName), poolThreads);
    EXPECT_TRUE(waitUntil([&] { return session->transferCount() == 0; }));
}

TEST(URLSessionEmulator, CancellingAHeldRequestAbortsItPromptlyAndClosesTheConnection) {
    auto emu = startEmulator();
    auto gate = emu->hold("GET", "/held");
    auto session = std::make_shared<URLSessionImpl>();
    auto handle = load(session, get(emu->baseUrl() + "/held"));
    ASSERT_TRUE(gate->waitForHeld(1, 10s));

    const auto cancelledAt = std::chrono::steady_clock::now();
    handle.cancel();
    ASSERT_TRUE(waitUntil([&] { return handle.isFinished(); }, 5s));
    EXPECT_LE(std::chrono::steady_clock::now() - cancelledAt, 100ms);
    EXPECT_EQ(failureOf(*handle.result()), URLErrorCode::cancelled);

    EXPECT_TRUE(gate->waitForClientClose(5s));
    EXPECT_TRUE(waitUntil([&] { return session->transferCount() == 0; }));
    EXPECT_EQ(gate->heldCount(), 0u);
}

TEST(URLSessionEmulator, AReplyThatNeverComesTimesOut) {
    auto emu = startEmulator();
    auto gate = emu->hold("GET", "/never");
    auto session = std::make_shared<URLSessionImpl>();
    auto request = get(emu->baseUrl() + "/never");
    request.setTimeoutInterval(1s);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf(finish(load(session, request))), URLErrorCode::timedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 900ms);
    EXPECT_EQ(gate->heldCount() + gate->closedConnections(), 1u);
}

TEST(URLSessionEmulator, CertificatesAndHostNamesAreVerified) {
    auto certificate = emulator::generateSelfSignedCertificate();
    ASSERT_TRUE(certificate) << certificate.error();
    emulator::Emulator::Options options;
    options.tls = true;
    options.certificatePem = certificate->certificatePem;
    options.privateKeyPem = certificate->privateKeyPem;
    auto emu = startEmulator(options);
    emu->script("GET", "/secure", reply(200, "secret"));
    TemporaryFile caFile(certificate->certificatePem);

    // Without its CA the self-signed certificate is not trusted.
    auto untrusting = std::make_shared<URLSessionImpl>();
    EXPECT_EQ(failureOf(finish(load(untrusting, get(emu->baseUrl() + "/secure")))),
              URLErrorCode::serverCertificateUntrusted);

    URLSessionConfiguration configuration;
    configuration.caFile = caFile.path.string();
    auto trusting = std::make_shared<URLSessionImpl>(configuration);
    EXPECT_EQ(bodyOf(finish(load(trusting, get(emu->baseUrl() + "/secure")))), "secret");
    EXPECT_EQ(bodyOf(finish(load(trusting, get(emu->baseUrl("localhost") + "/secure")))), "secret");
    // A trusted certificate for another name is refused all the same.
    EXPECT_EQ(failureOf(finish(load(trusting, get(emu->baseUrl("other.localhost") + "/secure")))),
              URLErrorCode::serverCertificateUntrusted);

    // Plain HTTP to the TLS port does not get through either.
    std::string plain = emu->baseUrl();
    plain.replace(0, 5, "http");
    auto result = finish(load(trusting, get(plain + "/secure")));
    EXPECT_FALSE(result.has_value());
}

TEST(URLSessionEmulator, RedirectsAreFollowedUpToASmallLimit) {
    auto emu = startEmulator();
    emu->script("GET", "/loop", reply(302, "", {{"Location", "/loop"}}));
    emu->script("GET", "/hop",
                reply(301, "", {{"Location", "/target"}, {"Set-Cookie", "session=abc; Path=/"}}));
    emu->script("GET", "/target", reply(200, "arrived"));
    auto session = std::make_shared<URLSessionImpl>();

    auto followed = finish(load(session, get(emu->baseUrl() + "/hop")));
    EXPECT_EQ(bodyOf(followed), "arrived");
    ASSERT_TRUE(followed);
    ASSERT_TRUE(followed->second.url());
    EXPECT_EQ(followed->second.url()->path(), "/target");
    // No cookie jar: a cookie set on the way is not sent on.
    ASSERT_FALSE(emu->requests().empty());
    EXPECT_EQ(emu->requests().back().path(), "/target");
    EXPECT_EQ(emu->requests().back().header("Cookie"), "");

    emu->clearRequests();
    EXPECT_EQ(failureOf(finish(load(session, get(emu->baseUrl() + "/loop")))),
              URLErrorCode::httpTooManyRedirects);
    EXPECT_EQ(emu->requests().size(), 6u);  // the request and five redirects

    // Redirects never leave http and https.
    emu->script("GET", "/elsewhere", reply(302, "", {{"Location", "file:///etc/passwd"}}));
    EXPECT_EQ(failureOf(finish(load(session, get(emu->baseUrl() + "/elsewhere")))),
              URLErrorCode::unsupportedURL);
}

TEST(URLSessionEmulator, QueryItemsKeepTheirOrderAndAHeaderSetTwiceIsSentOnce) {
    emulator::Emulator::Options options;
    options.maxBodyBytes = 4 * 1024 * 1024;
    auto emu = startEmulator(options);
    emu->script("POST", "/echo", reply(200, "{}"));
    auto session = std::make_shared<URLSessionImpl>();

    auto url = URLComponents::make(emu->baseUrl(), "/echo",
                                   {{"b", "2"}, {"flag", std::nullopt}, {"a", "x&y=z+1"}, {"sdkKey", "k/1"}});
    ASSERT_TRUE(url);
    URLRequest request(*url);
    request.setHTTPMethod("POST");
    request.setValue("one", "X-Trace");
    request.setValue("two", "x-trace");
    request.setValue("application/json; charset=UTF-8", "Content-Type");
    // Big enough for curl to ask "Expect: 100-continue" on its own, which costs a round trip or a wait.
    const std::string payload = std::string(1536 * 1024, 'p');
    request.setHTTPBody(std::vector<std::uint8_t>(payload.begin(), payload.end()));

    ASSERT_TRUE(finish(load(session, request)));

    const auto requests = emu->requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& seen = requests.front();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/echo?b=2&flag&a=x%26y%3Dz%2B1&sdkKey=k/1");
    EXPECT_EQ(std::count_if(seen.headers.begin(), seen.headers.end(),
                            [](const auto& h) { return headerNamesEqual(h.first, "X-Trace"); }),
              1);
    EXPECT_EQ(seen.header("x-trace"), "two");
    EXPECT_EQ(seen.header("Content-Type"), "application/json; charset=UTF-8");
    EXPECT_EQ(seen.header("Expect"), "");
    EXPECT_EQ(seen.body, payload);
}

TEST(URLSessionEmulator, AnyStatusIsAReplyAndBrokenRepliesMapToTheirCodes) {
    auto emu = startEmulator();
    emu->script("GET", "/missing", reply(404, "nope", {{"X-Request-Id", "req-1"}}));
    emu->script("GET", "/big", reply(200, std::string(4096, 'b')));
    auto dropped = reply(200, "");
    dropped.dropConnection = true;
    emu->script("GET", "/drop", dropped);
    URLSessionConfiguration configuration;
    configuration.maximumResponseBytes = 1024;
    auto session = std::make_shared<URLSessionImpl>(configuration);

    auto missing = finish(load(session, get(emu->baseUrl() + "/missing?sdkKey=k")));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->second.statusCode(), 404);
    EXPECT_EQ(bodyOf(missing), "nope");
    EXPECT_EQ(missing->second.allHeaderFields().count("X-Request-Id"), 1u);
    EXPECT_EQ(missing->second.value("x-request-id"), "req-1");

    EXPECT_EQ(failureOf(finish(load(session, get(emu->baseUrl() + "/big")))),
              URLErrorCode::dataLengthExceedsMaximum);
    EXPECT_EQ(failureOf(finish(load(session, get(emu->baseUrl() + "/drop")))),
              URLErrorCode::networkConnectionLost);
}

TEST(URLSessionEmulator, TransfersBeyondTheBoundWaitTheirTurnAndCanBeCancelledWhileWaiting) {
    auto emu = startEmulator();
    emu->script("GET", "/turn", reply(200, "served"));
    auto gate = emu->hold("GET", "/turn");
    URLSessionConfiguration configuration;
    configuration.maximumTransfersInFlight = 2;
    auto session = std::make_shared<URLSessionImpl>(configuration);

    std::vector<TaskHandle<URLSessionResult>> handles;
    for (int i = 0; i < 5; ++i)
        handles.push_back(load(session, get(emu->baseUrl() + "/turn?i=" + std::to_string(i))));
    ASSERT_TRUE(gate->waitForHeld(2, 10s));
    ASSERT_TRUE(waitUntil([&] { return session->transferCount() == 5; }));
    EXPECT_EQ(gate->heldCount(), 2u);

    // Which two got a turn is up to the scheduler; cancel one of the three still waiting.
    const auto target = [](int i) { return "/turn?i=" + std::to_string(i); };
    const auto reached = [&](int i) {
        const auto seen = emu->requests();
        return std::any_of(seen.begin(), seen.end(), [&](const auto& r) { return r.target == target(i); });
    };
    int waiting = 0;
    while (reached(waiting)) ++waiting;
    ASSERT_LT(waiting, 5);

    handles[waiting].cancel();  // still waiting for a turn: it never reaches the server
    EXPECT_EQ(failureOf(finish(handles[waiting])), URLErrorCode::cancelled);
    EXPECT_TRUE(waitUntil([&] { return session->transferCount() == 4; }));

    gate->release();
    for (int i = 0; i < 5; ++i) {
        if (i == waiting) continue;
        EXPECT_EQ(bodyOf(finish(handles[i])), "served") << i;
    }
    EXPECT_EQ(emu->requests().size(), 4u);
    EXPECT_FALSE(reached(waiting));
}

// A session spreads loads made at once over several curl engines, but loads made one after another go to
// the same engine and so share its kept-alive connection; after a burst only a few idle connections stay.
TEST(URLSessionEmulator, SequentialLoadsShareOneConnectionAndABurstLeavesFewIdleOnes) {
    auto emu = startEmulator();
    emu->script("GET", "/one", reply(200, "x"));
    auto session = std::make_shared<URLSessionImpl>();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(bodyOf(finish(load(session, get(emu->baseUrl() + "/one")))), "x");
    EXPECT_EQ(emu->acceptedConnections(), 1u);

    constexpr std::size_t kBurst = 100;
    auto gate = emu->hold("GET", "/one");
    std::vector<TaskHandle<URLSessionResult>> burst;
    for (std::size_t i = 0; i < kBurst; ++i) burst.push_back(load(session, get(emu->baseUrl() + "/one")));
    ASSERT_TRUE(gate->waitForHeld(kBurst, 10s));  // every one running at once, each on a connection
    gate->release();
    for (const auto& handle : burst) EXPECT_EQ(bodyOf(finish(handle)), "x");
    const std::size_t kept = 8 * GlobalExecutor::threadCount();
    EXPECT_TRUE(waitUntil([&] { return emu->openConnections() <= kept; }, 10s))
        << emu->openConnections() << " connections still open";
    EXPECT_EQ(session->transferCount(), 0u);
}

// A load that starts over https never goes on in clear text; other redirects are followed and named in
// the reply, in order.
TEST(URLSessionEmulator, ARedirectFromHttpsToHttpIsRefusedAndFollowedOnesAreNamed) {
    auto certificate = emulator::generateSelfSignedCertificate();
    ASSERT_TRUE(certificate) << certificate.error();
    emulator::Emulator::Options options;
    options.tls = true;
    options.certificatePem = certificate->certificatePem;
    options.privateKeyPem = certificate->privateKeyPem;
    auto secure = startEmulator(options);
    auto plain = startEmulator();
    TemporaryFile caFile(certificate->certificatePem);
    URLSessionConfiguration configuration;
    configuration.caFile = caFile.path.string();
    auto session = std::make_shared<URLSessionImpl>(configuration);

    plain->script("GET", "/target", reply(200, "in clear"));
    secure->script("GET", "/target", reply(200, "arrived"));
    secure->script("GET", "/down", reply(302, "", {{"Location", plain->baseUrl() + "/target"}}));
    secure->script("GET", "/down-later",
                   reply(301, "", {{"Location", secure->baseUrl("localhost") + "/down"}}));
    secure->script("GET", "/across", reply(307, "", {{"Location", secure->baseUrl("localhost") + "/hop"}}));
    secure->script("GET", "/hop", reply(302, "", {{"Location", "/target"}}));
    plain->script("GET", "/up", reply(302, "", {{"Location", secure->baseUrl() + "/target"}}));

    for (const char* path : {"/down", "/down-later"}) {
        SCOPED_TRACE(path);
        const auto refused = finish(load(session, get(secure->baseUrl() + path)));
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().code, URLErrorCode::unsupportedURL);
        EXPECT_NE(refused.error().detail.find("https"), std::string::npos) << refused.error().text();
    }
    EXPECT_TRUE(plain->requests().empty());

    // Within https, and from http up to https, redirects are followed.
    const auto across = finish(load(session, get(secure->baseUrl() + "/across")));
    EXPECT_EQ(bodyOf(across), "arrived");
    ASSERT_TRUE(across);
    std::vector<std::string> hosts;
    for (const auto& url : across->second.redirects()) hosts.push_back(url.host().value_or("?"));
    EXPECT_EQ(hosts, (std::vector<std::string>{"localhost", "localhost"}));
    const auto up = finish(load(session, get(plain->baseUrl() + "/up")));
    EXPECT_EQ(bodyOf(up), "arrived");
    ASSERT_TRUE(up);
    EXPECT_EQ(up->second.redirects().size(), 1u);
    // Not redirected: nothing named.
    const auto direct = finish(load(session, get(plain->baseUrl() + "/target")));
    ASSERT_TRUE(direct);
    EXPECT_TRUE(direct->second.redirects().empty());
}

// A request may ask for less than the session's limit; a reply beyond it fails as too large, also one
// that never ends, and holds no more than the limit meanwhile.
TEST(URLSessionEmulator, ARequestsOwnReplyLimitFailsBiggerRepliesAsTooLarge) {
    auto emu = startEmulator();
    emu->script("GET", "/thousand", reply(200, std::string(1000, 'a')));
    emu->script("GET", "/endless", emulator::Reply{.endlessBody = true});
    auto session = std::make_shared<URLSessionImpl>();

    auto limited = [&](const std::string& path, std::size_t limit) {
        auto request = get(emu->baseUrl() + path);
        request.setMaximumResponseBytes(limit);
        return finish(load(session, request));
    };
    EXPECT_EQ(bodyOf(limited("/thousand", 1000)).size(), 1000u);
    EXPECT_EQ(failureOf(limited("/thousand", 999)), URLErrorCode::dataLengthExceedsMaximum);
    EXPECT_EQ(failureOf(limited("/endless", 256 * 1024)), URLErrorCode::dataLengthExceedsMaximum);
    // The session's own limit still applies to a request asking for more.
    URLSessionConfiguration configuration;
    configuration.maximumResponseBytes = 500;
    auto strict = std::make_shared<URLSessionImpl>(configuration);
    auto request = get(emu->baseUrl() + "/thousand");
    request.setMaximumResponseBytes(1u << 20);
    EXPECT_EQ(failureOf(finish(load(strict, request))), URLErrorCode::dataLengthExceedsMaximum);
}
