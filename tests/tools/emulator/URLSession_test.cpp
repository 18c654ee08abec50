#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/foundation/URLSessionImpl.hpp"
#include "platform/webkit/WKWebView.hpp"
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

// An emulator over TLS with `certificate`, which a session trusts through a CA file of it.
std::unique_ptr<emulator::Emulator> startTlsEmulator(const emulator::CertificateAndKey& certificate) {
    emulator::Emulator::Options options;
    options.tls = true;
    options.certificatePem = certificate.certificatePem;
    options.privateKeyPem = certificate.privateKeyPem;
    return startEmulator(std::move(options));
}

// A file that lives as long as the test.
using tvmtest::TemporaryFile;

}  // namespace

// Five hundred loads to one host are all in flight at once, but over at most eight connections: the
// others wait in the session for a connection, not in threads.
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
    // Eight requests are at the server at the same time, each on a connection of its own; no ninth
    // connection is opened while they are held.
    ASSERT_TRUE(gate->waitForHeld(8, 60s)) << "held: " << gate->heldCount();
    EXPECT_TRUE(waitUntil([&] { return session->transferCount() == count; }));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(gate->heldCount(), 8u);
    EXPECT_EQ(emu->acceptedConnections(), 8u);
    EXPECT_EQ(tvmtest::countThreadsNamed(GlobalExecutor::threadName), poolThreads);

    gate->release();
    std::size_t succeeded = 0;
    for (auto& handle : handles) {
        auto result = finish(handle, 60s);
        if (result && result->second.statusCode() == 200 && bodyOf(result) == "done") ++succeeded;
    }
    EXPECT_EQ(succeeded, count);
    EXPECT_EQ(emu->requests().size(), count);
    EXPECT_EQ(emu->acceptedConnections(), 8u);  // kept alive and reused for the other 492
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
    auto emu = startTlsEmulator(*certificate);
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

// Loads to one host go to the same engine and share its kept-alive connections: one after another they
// use one connection, and a burst opens no more than eight.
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
    ASSERT_TRUE(gate->waitForHeld(8, 10s));  // the first eight, each on a connection
    gate->release();
    for (const auto& handle : burst) EXPECT_EQ(bodyOf(finish(handle)), "x");
    EXPECT_LE(emu->acceptedConnections(), 8u);
    EXPECT_LE(emu->openConnections(), 8u);
    EXPECT_EQ(session->transferCount(), 0u);
}

// A load that starts over https never goes on in clear text; redirects within the host, and from http up
// to https on the same host, are followed and named in the reply, in order.
TEST(URLSessionEmulator, ARedirectFromHttpsToHttpIsRefusedAndFollowedOnesAreNamed) {
    auto certificate = emulator::generateSelfSignedCertificate();
    ASSERT_TRUE(certificate) << certificate.error();
    auto secure = startTlsEmulator(*certificate);
    auto plain = startEmulator();
    TemporaryFile caFile(certificate->certificatePem);
    URLSessionConfiguration configuration;
    configuration.caFile = caFile.path.string();
    auto session = std::make_shared<URLSessionImpl>(configuration);

    plain->script("GET", "/target", reply(200, "in clear"));
    secure->script("GET", "/target", reply(200, "arrived"));
    secure->script("GET", "/down", reply(302, "", {{"Location", plain->baseUrl() + "/target"}}));
    secure->script("GET", "/down-later", reply(301, "", {{"Location", secure->baseUrl() + "/down"}}));
    secure->script("GET", "/across", reply(307, "", {{"Location", secure->baseUrl() + "/hop"}}));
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
    EXPECT_EQ(hosts, (std::vector<std::string>{"127.0.0.1", "127.0.0.1"}));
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
    emu->script("GET", "/huge", emulator::Reply{.fillerBytes = 60u << 20});
    emu->script("GET", "/huge-unsaid", emulator::Reply{.fillerBytes = 60u << 20, .undeclaredLength = true});
    auto session = std::make_shared<URLSessionImpl>();

    auto limited = [&](const std::string& path, std::size_t limit) {
        auto request = get(emu->baseUrl() + path);
        request.setMaximumResponseBytes(limit);
        return finish(load(session, request));
    };
    EXPECT_EQ(bodyOf(limited("/thousand", 1000)).size(), 1000u);
    EXPECT_EQ(failureOf(limited("/thousand", 999)), URLErrorCode::dataLengthExceedsMaximum);
    EXPECT_EQ(failureOf(limited("/endless", 256 * 1024)), URLErrorCode::dataLengthExceedsMaximum);
    // A declared length over the limit fails before the body is read; an undeclared one when the body
    // passes the limit. Each names the limit it passed.
    for (const char* path : {"/huge", "/huge-unsaid"}) {
        const auto failed = limited(path, 2u << 20);
        EXPECT_EQ(failureOf(failed), URLErrorCode::dataLengthExceedsMaximum) << path;
        if (!failed) {
            EXPECT_NE(failed.error().detail.find("2097152"), std::string::npos) << failed.error().text();
        }
    }
    EXPECT_EQ(bodyOf(limited("/huge", 61u << 20)).size(), 60u << 20);
    // The session's own limit still applies to a request asking for more.
    URLSessionConfiguration configuration;
    configuration.maximumResponseBytes = 500;
    auto strict = std::make_shared<URLSessionImpl>(configuration);
    auto request = get(emu->baseUrl() + "/thousand");
    request.setMaximumResponseBytes(1u << 20);
    EXPECT_EQ(failureOf(finish(load(strict, request))), URLErrorCode::dataLengthExceedsMaximum);
}

namespace {

/// How each page load ended, as the web view's navigation delegate heard it.
class PageOutcomes final : public webkit::WKNavigationDelegate {
public:
    void didFinishNavigation(webkit::WKWebView&, const webkit::WKNavigation*) override {
        ended.push_back(std::nullopt);
    }
    void didFailProvisionalNavigation(webkit::WKWebView&, const webkit::WKNavigation*,
                                      const URLError& error) override {
        ended.push_back(error);
    }
    void didFailNavigation(webkit::WKWebView&, const webkit::WKNavigation*, const URLError& error) override {
        ended.push_back(error);
    }
    std::vector<std::optional<URLError>> ended;  // none: the page finished
};

}  // namespace

// A page load whose request names no reply limit gets the web view's page limit, 16 MiB: a page of that
// size loads; one a byte longer (its length declared or not) or one that never ends fails to load as
// too large, at that limit.
TEST(URLSessionEmulator, AWebPageStopsAtThePageLimit) {
    constexpr std::size_t kPageLimit = 16u << 20;
    struct PageLoaderReset {
        ~PageLoaderReset() {
            webkit::WKWebView::setPageLoader(nullptr);
            concurrency::MainLoop::shared().runPending();
        }
    } reset;
    auto emu = startEmulator();
    webkit::WKWebView::setPageLoader(std::make_shared<URLSessionImpl>());
    auto webView = webkit::WKWebView::make({}, {});
    auto outcomes = std::make_shared<PageOutcomes>();
    webView->setNavigationDelegate(outcomes);

    const struct {
        const char* name;
        emulator::Reply reply;
        bool loads;
    } cases[] = {
        {"at the limit", {.fillerBytes = kPageLimit}, true},
        {"a byte longer", {.fillerBytes = kPageLimit + 1}, false},
        {"a byte longer, its length unsaid",
         {.fillerBytes = kPageLimit + 1, .undeclaredLength = true},
         false},
        {"endless", {.endlessBody = true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emu->script("GET", "/page", c.reply);
        outcomes->ended.clear();
        webView->load(get(emu->baseUrl() + "/page"));
        ASSERT_TRUE(concurrency::MainLoop::shared().runUntil([&] { return !outcomes->ended.empty(); }, 60s));
        ASSERT_EQ(outcomes->ended.size(), 1u);
        const auto& failure = outcomes->ended.front();
        EXPECT_EQ(failure.has_value(), !c.loads) << (failure ? failure->text() : "finished");
        if (failure) {
            EXPECT_EQ(failure->code, URLErrorCode::dataLengthExceedsMaximum) << failure->text();
            EXPECT_NE(failure->detail.find("limit of " + std::to_string(kPageLimit) + " bytes"),
                      std::string::npos)
                << failure->text();
        }
    }
    // A request that names a limit of its own keeps it.
    emu->script("GET", "/page", reply(200, std::string(1000, 'a')));
    outcomes->ended.clear();
    auto small = get(emu->baseUrl() + "/page");
    small.setMaximumResponseBytes(999);
    webView->load(small);
    ASSERT_TRUE(concurrency::MainLoop::shared().runUntil([&] { return !outcomes->ended.empty(); }, 60s));
    ASSERT_TRUE(outcomes->ended.front().has_value());
    EXPECT_NE(outcomes->ended.front()->detail.find("limit of 999 bytes"), std::string::npos)
        << outcomes->ended.front()->text();
}

// A redirect to another host, or to another port or a lower scheme of the same host, is refused before
// anything reaches it: not the request's query, headers or body. Any 3xx reply with a Location is a
// redirect, however its status line is spaced. The refusal names the refused host.
TEST(URLSessionEmulator, RedirectsLeaveNeitherTheHostNorItsPortAndTheRefusalNamesTheHost) {
    auto emu = startEmulator();
    auto other = startEmulator();
    other->script("*", "/{any}", reply(200, "{}"));
    emu->script("POST", "/same", reply(307, "", {{"Location", "/arrived"}}));
    emu->script("POST", "/arrived", reply(200, "here"));
    auto session = std::make_shared<URLSessionImpl>();
    const std::string otherPort = std::to_string(other->port());
    const std::string elsewhere = other->baseUrl("elsewhere.localhost") + "/taken?sdkKey=k";

    struct Case {
        const char* method;
        unsigned status;
        std::string location;
        std::string named;                      // in the refusal's detail
        std::optional<std::string> statusLine;  // sent in place of the usual one
    };
    const std::vector<Case> cases = {
        {"POST", 307, elsewhere, "elsewhere.localhost", {}},
        {"POST", 308, "//elsewhere.localhost:" + otherPort + "/taken", "elsewhere.localhost", {}},
        {"POST", 302, other->baseUrl() + "/taken", "127.0.0.1", {}},  // the same name, another port
        {"GET", 301, other->baseUrl("ELSEWHERE.localhost") + "/taken", "elsewhere.localhost", {}},
        {"GET", 303, "http://user@elsewhere.localhost:" + otherPort + "/taken", "elsewhere.localhost", {}},
        {"GET", 300, elsewhere, "elsewhere.localhost", {}},
        {"POST", 300, elsewhere, "elsewhere.localhost", {}},
        {"GET", 304, elsewhere, "elsewhere.localhost", {}},
        {"POST", 304, elsewhere, "elsewhere.localhost", {}},
        {"GET", 305, elsewhere, "elsewhere.localhost", {}},
        {"POST", 305, elsewhere, "elsewhere.localhost", {}},
        {"GET", 306, elsewhere, "elsewhere.localhost", {}},
        {"POST", 306, elsewhere, "elsewhere.localhost", {}},
        {"GET", 399, elsewhere, "elsewhere.localhost", {}},
        {"POST", 399, elsewhere, "elsewhere.localhost", {}},
        {"POST", 307, elsewhere, "elsewhere.localhost", "HTTP/1.1  307 X"},
        {"GET", 303, elsewhere, "elsewhere.localhost", "HTTP/1.1   303 See Other"},
        // An interim reply before the redirect: the status checked is the redirect's own.
        {"POST", 307, elsewhere, "elsewhere.localhost", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 307 X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.status) + " " +
                     c.statusLine.value_or("") + " to " + c.location);
        auto away = reply(c.status, "", {{"Location", c.location}});
        away.statusLine = c.statusLine;
        emu->script(c.method, "/away", away);
        auto request = get(emu->baseUrl() + "/away?sdkKey=secret");
        request.setHTTPMethod(c.method);
        if (std::string_view(c.method) == "POST") request.setHTTPBody(std::vector<std::uint8_t>{'{', '}'});
        const auto refused = finish(load(session, request));
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().code, URLErrorCode::unsupportedURL);
        std::string detail = refused.error().detail;
        for (char& ch : detail) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_NE(detail.find(c.named), std::string::npos) << refused.error().text();
        EXPECT_EQ(refused.error().detail.find("secret"), std::string::npos);
    }

    // Within the host a redirect is still followed, a 307 with its body.
    auto request = get(emu->baseUrl() + "/same");
    request.setHTTPMethod("POST");
    request.setHTTPBody(std::vector<std::uint8_t>{'{', '}'});
    EXPECT_EQ(bodyOf(finish(load(session, request))), "here");
    ASSERT_FALSE(emu->requests().empty());
    EXPECT_EQ(emu->requests().back().body, "{}");

    // A reply that is no redirect may name another host in its Location: it is loaded as it is, also
    // after an interim reply that names one, and after a redirect followed within the host.
    emu->script("GET", "/made", reply(201, "made", {{"Location", elsewhere}}));
    auto early = reply(200, "early");
    early.statusLine = "HTTP/1.1 103 Early Hints\r\nLocation: " + elsewhere + "\r\n\r\nHTTP/1.1 200 OK";
    emu->script("GET", "/early", early);
    emu->script("GET", "/to-made", reply(302, "", {{"Location", "/made"}}));
    EXPECT_EQ(bodyOf(finish(load(session, get(emu->baseUrl() + "/made")))), "made");
    EXPECT_EQ(bodyOf(finish(load(session, get(emu->baseUrl() + "/early")))), "early");
    EXPECT_EQ(bodyOf(finish(load(session, get(emu->baseUrl() + "/to-made")))), "made");

    EXPECT_TRUE(other->requests().empty());
    EXPECT_EQ(other->acceptedConnections(), 0u);
}

// Many https loads, one after another and at once, build one trust store from the CA bundle and share a
// few kept-alive connections.
TEST(URLSessionEmulator, HttpsLoadsMakeOneTlsContextAndReuseTheirConnections) {
    auto certificate = emulator::generateSelfSignedCertificate();
    ASSERT_TRUE(certificate) << certificate.error();
    auto emu = startTlsEmulator(*certificate);
    emu->script("POST", "/log", reply(200, "{}"));
    TemporaryFile caFile(certificate->certificatePem);
    URLSessionConfiguration configuration;
    configuration.caFile = caFile.path.string();
    auto session = std::make_shared<URLSessionImpl>(configuration);
    const auto before = urlSessionCounters();

    auto post = [&] {
        auto request = get(emu->baseUrl() + "/log");
        request.setHTTPMethod("POST");
        request.setHTTPBody(std::vector<std::uint8_t>{'{', '}'});
        return load(session, request);
    };
    for (int i = 0; i < 10; ++i) EXPECT_EQ(bodyOf(finish(post())), "{}");
    std::vector<TaskHandle<URLSessionResult>> burst;
    for (int i = 0; i < 200; ++i) burst.push_back(post());
    for (const auto& handle : burst) EXPECT_EQ(bodyOf(finish(handle)), "{}");

    const auto after = urlSessionCounters();
    EXPECT_EQ(emu->requests().size(), 210u);
    EXPECT_EQ(after.tlsContextsMade - before.tlsContextsMade, 1u);
    EXPECT_GE(after.connectionsOpened - before.connectionsOpened, 1u);
    EXPECT_LE(after.connectionsOpened - before.connectionsOpened, 8u);
    EXPECT_LE(emu->acceptedConnections(), 8u);
}
