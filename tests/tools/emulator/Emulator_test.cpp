/*
 * Drives the loopback HTTP/HTTPS emulator from outside with a separate Boost.Beast client, so no
 * SDK networking code is involved. Each call runs a coroutine on a fresh io_context (fetch,
 * fetchTls) or on its own thread (fetchAsync). It returns an Outcome holding either a transport
 * error or a status, body and headers. The tests cover fixture routing, recording and its bound,
 * the request hook, scripted replies, holding gates, stop and load behaviour, start failures, TLS
 * trust and host checks, and the standalone executable. Most tests get a started emulator from
 * startEmulator, pointed at the checked-in fixture folder.
 */
#include "tools/emulator/Emulator.hpp"

#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <nlohmann/json.hpp>

#include "support/Paths.hpp"
#include "support/Wait.hpp"
#include "tools/emulator/SurveySessionReplies.hpp"

// Needed by posix_spawn below, which passes the test's own environment to the emulator executable.
extern char** environ;

namespace emulator {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// as_tuple makes each co_await yield its error code in a tuple instead of throwing, so every
// failed step becomes an Outcome with error set.
constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);
// Default for Call::timeout; tests that want the client to give up on a held request pass a
// shorter one.
constexpr auto kClientTimeout = 20s;

// ---- A plain Beast client, independent of the SDK's URL session ---------------------------------

struct Call {
    // GET by default, so most cases only name a target.
    std::string method = "GET";
    std::string target{};
    std::string body{};
    HeaderList headers{};
    std::string host{};                                  // Host header; 127.0.0.1:PORT when empty
    std::chrono::milliseconds timeout = kClientTimeout;  // the client gives up and closes after this
};

struct Outcome {
    // While error is set, status stays 0 and body and headers stay empty.
    boost::system::error_code error;  // set when no HTTP reply arrived
    unsigned status = 0;
    std::string body;
    HeaderList headers;

    // Names compare without case and the first match wins; an absent header and an empty one both
    // give the empty string.
    std::string header(std::string_view name) const {
        for (const auto& [key, value] : headers) {
            if (beast::iequals(key, name)) return value;
        }
        return {};
    }
};

// Used for any step that failed before a full reply was read.
Outcome failure(boost::system::error_code error) {
    Outcome outcome;
    outcome.error = error;
    return outcome;
}

tcp::endpoint loopback(std::uint16_t port) {
    // Always the IPv4 loopback; the TLS client connects here too, whatever host name it checks.
    return {asio::ip::make_address_v4("127.0.0.1"), port};
}

// Shared by plain and TLS streams: writes one request, reads one reply, and leaves closing the
// connection to the caller's stream going out of scope.
template <class Stream>
asio::awaitable<Outcome> exchange(Stream& stream, Call call, std::uint16_t port) {
    http::request<http::string_body> request;
    request.method_string(call.method);
    request.target(call.target);
    request.version(11);
    // An explicit host lets a test pose as a per-project host name while still connecting to
    // 127.0.0.1.
    request.set(http::field::host, call.host.empty() ? "127.0.0.1:" + std::to_string(port) : call.host);
    // insert rather than set, so repeated header names are all sent, in the given order.
    for (const auto& [name, value] : call.headers) request.insert(name, value);
    // A POST always gets a Content-Length, 0 for an empty body, while a bodiless GET gets none;
    // prepare_payload adds that header after the caller's, which is why it comes last in recorded
    // headers.
    if (!call.body.empty() || call.method == "POST") {
        request.body() = call.body;
        request.prepare_payload();
    }
    auto [writeError, written] = co_await http::async_write(stream, request, kNoThrow);
    if (writeError) co_return failure(writeError);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    auto [readError, read] = co_await http::async_read(stream, buffer, response, kNoThrow);
    if (readError) co_return failure(readError);
    Outcome outcome;
    outcome.status = response.result_int();
    outcome.body = response.body();
    // Headers are kept in arrival order, duplicates included.
    for (const auto& field : response) outcome.headers.emplace_back(field.name_string(), field.value());
    co_return outcome;
}

asio::awaitable<Outcome> plainCall(std::uint16_t port, Call call) {
    beast::tcp_stream stream(co_await asio::this_coro::executor);
    // One deadline for the whole call: once it passes, whichever of connect, write or read is
    // running ends with beast::error::timeout.
    stream.expires_after(call.timeout);
    auto [connectError] = co_await stream.async_connect(loopback(port), kNoThrow);
    if (connectError) co_return failure(connectError);
    auto outcome = co_await exchange(stream, std::move(call), port);
    co_return outcome;
}

asio::awaitable<Outcome> tlsCall(std::uint16_t port, Call call, asio::ssl::context& context,
                                 std::string host) {
    beast::ssl_stream<beast::tcp_stream> stream(co_await asio::this_coro::executor, context);
    // Sends host as the TLS server name, so the server sees which name the client asks for.
    SSL_set_tlsext_host_name(stream.native_handle(), host.c_str());
    // Fails the handshake when the certificate does not name host, even though the socket goes to
    // 127.0.0.1.
    stream.set_verify_callback(asio::ssl::host_name_verification(host));
    auto& lowest = beast::get_lowest_layer(stream);
    // The deadline is on the TCP layer, so it also covers the handshake.
    lowest.expires_after(call.timeout);
    auto [connectError] = co_await lowest.async_connect(loopback(port), kNoThrow);
    if (connectError) co_return failure(connectError);
    auto [handshakeError] = co_await stream.async_handshake(asio::ssl::stream_base::client, kNoThrow);
    if (handshakeError) co_return failure(handshakeError);
    auto outcome = co_await exchange(stream, std::move(call), port);
    co_return outcome;
}

Outcome fetch(std::uint16_t port, Call call) {
    asio::io_context io;
    // A fresh io_context per call runs on this thread until the coroutine ends; get() then returns
    // the Outcome or rethrows what the coroutine threw.
    auto result = asio::co_spawn(io, plainCall(port, std::move(call)), asio::use_future);
    io.run();
    return result.get();
}

std::future<Outcome> fetchAsync(std::uint16_t port, Call call) {
    // The call is moved into the task; a future from std::async waits for its thread when
    // destroyed, so a test leaving scope waits for its in-flight calls.
    return std::async(std::launch::async, [port, call = std::move(call)] { return fetch(port, call); });
}

/// An HTTPS call from a client that trusts `trustedPem` (nothing when empty) and checks `verifyHost`.
Outcome fetchTls(std::uint16_t port, Call call, const std::string& trustedPem,
                 const std::string& verifyHost) {
    asio::ssl::context context(asio::ssl::context::tls_client);
    // No default verify paths are loaded, so trustedPem is the only authority trusted; with it
    // empty, every handshake fails under verify_peer.
    if (!trustedPem.empty()) context.add_certificate_authority(asio::buffer(trustedPem));
    context.set_verify_mode(asio::ssl::verify_peer);
    asio::io_context io;
    auto result = asio::co_spawn(io, tlsCall(port, std::move(call), context, verifyHost), asio::use_future);
    io.run();
    return result.get();
}

std::string readFile(const std::filesystem::path& path) {
    // Binary mode keeps bytes as they are, so reply bodies compare byte for byte with the fixture
    // files.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

const std::filesystem::path kFixtures = tvmtest::emulatorFixturesDir();

std::unique_ptr<Emulator> startEmulator(Emulator::Options options = {}) {
    // An empty fixturesDir means the default set, so a test that wants a missing folder builds an
    // Emulator directly, as StartReportsWhatPreventsServing does.
    if (options.fixturesDir.empty()) options.fixturesDir = kFixtures.string();
    auto server = std::make_unique<Emulator>(std::move(options));
    const auto started = server->start();
    // EXPECT, not ASSERT, since gtest's ASSERT macros only work in functions returning void; a
    // failed start is reported and the server is still returned.
    EXPECT_TRUE(started.has_value()) << started.error();
    return server;
}

// ---- Routes and fixtures ------------------------------------------------------------------------

TEST(EmulatorTest, RoutesAnswerFromTheFixtures) {
    auto server = startEmulator();
    struct Case {
        std::string method;
        std::string target;
        unsigned status;
        std::string fixture;  // expected body, from the default fixture set; empty: not from a fixture
    };
    // Targets carry queries, such as a bare T_CLIENT_VERSION with no value, to show that routing
    // looks only at the path; the last five must miss.
    const Case cases[] = {
        {"GET", "/mobile-sdk/v1/sdkconfig?T_CLIENT_VERSION&sdkKey=k", 200, "sdkconfig.json"},
        {"GET", "/mobile-sdk/v1/project/ZN_demo/intercepts/SI_checkout?interceptRevision=3", 200,
         "intercepts/SI_checkout.json"},
        {"GET", "/mobile-sdk/v1/projects/ZN_demo/nativeappfeedback/LNAF_checkout?T_BRAND_ID=b", 200,
         "actions/nativeappfeedback/LNAF_checkout.json"},
        {"GET", "/mobile-sdk/v1/projects/ZN_demo/nativeappfeedback2/NAF_checkout", 200,
         "actions/nativeappfeedback2/NAF_checkout.json"},
        {"GET", "/mobile-sdk/v1/projects/ZN_demo/bigtovenmarksurvey/BTS_checkout", 200,
         "actions/bigtovenmarksurvey/BTS_checkout.json"},
        {"POST", "/brevola-survey-taking-service/v1/sessions?T_PROJECT_ID=ZN_demo", 200,
         "survey-sessions.json"},
        {"POST", "/brevola-survey-taking-service/v1/sessions/FS_1/responses", 200, "survey-responses.json"},
        {"POST", "/brevola-reporting-service/report", 200, "report.json"},
        {"POST", "/VistrelEngine/Ajax.php", 200, "remote-log.json"},
        {"POST", "/unauthenticated-headless-api/v1/forms/SV_1/sessions/FS_1", 200,
         "headless-session-update.json"},
        {"POST", "/KL/PostResponse/?SurveyId=SV_1&InterceptId=SI_1", 200, "post-response.json"},
        // Misses: unknown intercept, unknown path, wrong method, trailing slash, a traversal attempt.
        {"GET", "/mobile-sdk/v1/project/ZN_demo/intercepts/SI_unknown", 404, ""},
        {"GET", "/nowhere", 404, ""},
        {"POST", "/mobile-sdk/v1/sdkconfig", 404, ""},
        {"GET", "/mobile-sdk/v1/sdkconfig/", 404, ""},
        {"GET", "/mobile-sdk/v1/project/ZN_demo/intercepts/..%2F..%2Fsdkconfig", 404, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.target);
        const auto outcome = fetch(server->port(), {.method = c.method, .target = c.target});
        ASSERT_FALSE(outcome.error) << outcome.error.message();
        EXPECT_EQ(outcome.status, c.status);
        // Hits and misses alike are labelled JSON.
        EXPECT_EQ(outcome.header("Content-Type"), "application/json");
        if (!c.fixture.empty()) {
            EXPECT_EQ(outcome.body, readFile(kFixtures / c.fixture));
        } else {
            // A miss has no fixture to compare with, so only its shape is checked: a JSON object
            // with an error member.
            EXPECT_TRUE(nlohmann::json::parse(outcome.body).contains("error")) << outcome.body;
        }
    }
    // Misses are recorded too: one record per case.
    EXPECT_EQ(server->requests().size(), std::size(cases));
}

TEST(EmulatorTest, FixtureRepliesPointBackAtTheHostTheClientUsed) {
    auto server = startEmulator();
    const auto host = "zndemo-demobrand.localhost:" + std::to_string(server->port());
    const auto start =
        fetch(server->port(), {.method = "POST",
                               .target = "/unauthenticated-headless-api/v1/forms/SV_7/sessions/",
                               .body = "{}",
                               .host = host});
    ASSERT_EQ(start.status, 200u) << start.body;
    const auto reply = nlohmann::json::parse(start.body);
    // The session id is built from the survey id in the target: SV_7 gives FS_headless_SV_7.
    EXPECT_EQ(reply.at("sessionId"), "FS_headless_SV_7");
    // The update address takes its host from the request's Host header and the server's own port,
    // so a client following it returns to the same emulator under the same name.
    EXPECT_EQ(reply.at("apiUrls").at("sessionUpdateUrl"),
              server->baseUrl("zndemo-demobrand.localhost") +
                  "/unauthenticated-headless-api/v1/forms/SV_7/sessions/FS_headless_SV_7");

    // Fixtures set in code take part like loaded ones, and loading a folder replaces them.
    server->setFixture("intercepts/SI_x.json", R"({"interceptId":"SI_x"})");
    EXPECT_EQ(fetch(server->port(), {.target = "/mobile-sdk/v1/project/P/intercepts/SI_x"}).body,
              R"({"interceptId":"SI_x"})");
    // Loading drops the SI_x fixture set in code, so its route misses.
    ASSERT_TRUE(server->loadFixtures(kFixtures.string()).has_value());
    EXPECT_EQ(fetch(server->port(), {.target = "/mobile-sdk/v1/project/P/intercepts/SI_x"}).status, 404u);
}

TEST(EmulatorTest, ScriptedSurveySessionRepliesAndTheirRecords) {
    auto server = startEmulator();
    const auto updateUrl = headlessUpdateUrl(server->baseUrl(), "SV_1", "FS_9");
    // One question, QID1 of type mc, which the valid reply lists back.
    const HeadlessSession session{.sessionId = "FS_9", .updateUrl = updateUrl, .questions = {{"QID1", "mc"}}};
    const Call start{.method = "POST", .target = "/unauthenticated-headless-api/v1/forms/SV_1/sessions/?v=1"};

    // Each script replaces the start reply, and the same start call is sent again to see it.
    scriptHeadlessStart(*server, SessionReplyKind::valid, session);
    auto outcome = fetch(server->port(), start);
    ASSERT_EQ(outcome.status, 200u);
    // Compared as parsed JSON, so key order and spacing in the reply do not matter.
    EXPECT_EQ(nlohmann::json::parse(outcome.body),
              nlohmann::json::parse(R"({"sessionId":"FS_9","apiUrls":{"sessionUpdateUrl":")" + updateUrl +
                                    R"("},"questions":[{"questionId":"QID1","type":"mc"}]})"));

    scriptHeadlessStart(*server, SessionReplyKind::missingUpdateAddress, session);
    outcome = fetch(server->port(), start);
    // The address is left out while apiUrls itself stays.
    EXPECT_FALSE(nlohmann::json::parse(outcome.body).at("apiUrls").contains("sessionUpdateUrl"));

    // Undecodable: well-formed JSON naming a session and an address, but without its questions.
    scriptHeadlessStart(*server, SessionReplyKind::undecodable, session);
    const auto undecodable = nlohmann::json::parse(fetch(server->port(), start).body);
    EXPECT_TRUE(undecodable.contains("sessionId"));
    EXPECT_FALSE(undecodable.contains("questions"));

    scriptHeadlessStart(*server, SessionReplyKind::serverError, session);
    EXPECT_EQ(fetch(server->port(), start).status, 500u);
    scriptHeadlessStart(*server, SessionReplyKind::noBody, session);
    outcome = fetch(server->port(), start);
    // noBody keeps status 200 but sends nothing.
    EXPECT_EQ(outcome.status, 200u);
    EXPECT_EQ(outcome.body, "");

    scriptHeadlessUpdate(*server, SessionReplyKind::serverError);
    EXPECT_EQ(fetch(server->port(), {.method = "POST",
                                     .target = "/unauthenticated-headless-api/v1/forms/SV_1/"
                                               "sessions/FS_9",
                                     .body = R"({"sessionId":"FS_9"})"})
                  .status,
              500u);
    scriptPostResponse(*server, SessionReplyKind::valid);
    // A form body: percent escapes decode, a literal '+' becomes a space and %2B stays a plus, as
    // the expected first field below shows.
    EXPECT_EQ(fetch(server->port(),
                    {.method = "POST",
                     .target = "/KL/PostResponse/?SurveyId=SV_1",
                     .body = "T_PostResponse=%7B%22a%22%3A%22x%26y%3Dz%2B1%20%C3%A9%22%7D+&ED=%7B%7D"})
                  .status,
              200u);

    // All five start calls above match the start pattern, whatever reply was scripted for them.
    EXPECT_EQ(requestsMatching(*server, "POST", kHeadlessStartPattern).size(), 5u);
    const auto updates = requestsMatching(*server, "POST", kHeadlessUpdatePattern);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].body, R"({"sessionId":"FS_9"})");
    const auto posts = requestsMatching(*server, "POST", kPostResponsePattern);
    ASSERT_EQ(posts.size(), 1u);
    using Fields = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(formFields(posts[0].body),
              (Fields{{"T_PostResponse", "{\"a\":\"x&y=z+1 \xC3\xA9\"} "}, {"ED", "{}"}}));
    // Edge rules: a field without '=' gets an empty value, a bad escape such as %zz is kept as
    // written, and an empty name is kept.
    EXPECT_EQ(formFields("a=1&b&c=%zz&=d"), (Fields{{"a", "1"}, {"b", ""}, {"c", "%zz"}, {"", "d"}}));
}

// ---- Recording ------------------------------------------------------------------------------------

TEST(EmulatorTest, RecordsMethodRawTargetHeadersAndBodyAsSent) {
    auto server = startEmulator();
    // A repeated name z, out-of-order names and a valueless name show that the target is recorded
    // as sent.
    const std::string target =
        "/brevola-survey-taking-service/v1/sessions?T_CLIENT_VERSION&T_DEVICE_OS_VERSION=17.0"
        "&T_CLIENT_TYPE=TvmSdkIOS&z=2&a=1&z=1&name=a%20b";
    const std::string body = R"({"surveyConnection":{"id":1},"language":"de"})";
    const auto outcome =
        fetch(server->port(), {.method = "POST",
                               .target = target,
                               .body = body,
                               .headers = {{"x-client-id", "tvm-sdk"},
                                           {"X-Transaction-Id", "6F1C"},
                                           {"Content-Type", "application/json; charset=UTF-8"}}});
    ASSERT_EQ(outcome.status, 200u);

    // Waits instead of reading at once, so the test does not depend on the record being stored by
    // the time the reply arrives.
    ASSERT_TRUE(server->waitForRequests(1, 5s));
    const auto recorded = server->requests();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].method, "POST");
    EXPECT_EQ(recorded[0].target, target);
    EXPECT_EQ(recorded[0].path(), "/brevola-survey-taking-service/v1/sessions");
    EXPECT_EQ(recorded[0].body, body);
    // Headers come in the order sent, Host first from exchange and Content-Length last from
    // prepare_payload, each keeping its spelling.
    const HeaderList expected{{"Host", "127.0.0.1:" + std::to_string(server->port())},
                              {"x-client-id", "tvm-sdk"},
                              {"X-Transaction-Id", "6F1C"},
                              {"Content-Type", "application/json; charset=UTF-8"},
                              {"Content-Length", std::to_string(body.size())}};
    EXPECT_EQ(recorded[0].headers, expected);
    // Lookup ignores case even though the record keeps the sent spelling.
    EXPECT_EQ(recorded[0].header("x-transaction-id"), "6F1C");

    server->clearRequests();
    EXPECT_TRUE(server->requests().empty());
    // After clearing, nothing new arrives, so the short wait times out.
    EXPECT_FALSE(server->waitForRequests(1, 10ms));
}

TEST(EmulatorTest, RecordingBoundDropsTheOldest) {
    // A bound of 3 against 5 requests; misses count toward it like hits.
    auto server = startEmulator({.maxRecordedRequests = 3});
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(fetch(server->port(), {.target = "/r/" + std::to_string(i)}).status, 404u);
    }
    ASSERT_TRUE(server->waitForRequests(5, 5s));
    std::vector<std::string> targets;
    for (const auto& request : server->requests()) targets.push_back(request.target);
    // The oldest two are pushed out and the remaining three keep arrival order.
    EXPECT_EQ(targets, (std::vector<std::string>{"/r/2", "/r/3", "/r/4"}));
    // Each record pushed out by the bound is counted.
    EXPECT_EQ(server->droppedRequests(), 2u);
}

TEST(EmulatorTest, RequestHookSeesEachRequestOnItsThreadAndDescribesItWithoutTheQuery) {
    struct Seen {
        std::string target;
        std::string thread;
        std::string line;
    };
    std::mutex mutex;
    std::vector<Seen> seen;
    Emulator::Options options;
    options.onRequest = [&](const RecordedRequest& request) {
        // 16 bytes is the Linux limit for a thread name, terminator included.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        // The hook runs on the emulator's thread while the test thread reads seen later, hence the
        // lock.
        std::lock_guard lock(mutex);
        seen.push_back({request.target, name, describeRequest(request)});
    };
    auto server = startEmulator(std::move(options));

    // Two events, the second with two segments, and an identifier holding an escape sequence and a
    // newline, to check that control characters come out escaped.
    const std::string report =
        R"({"metadata":{"projectId":"P1"},"events":[)"
        R"({"timestamp":1,"operation":"initiate","segments":[)"
        R"({"category":"intercept","type":"CustomerDefined","identifier":"SI_1"}]},)"
        R"({"timestamp":2,"operation":"display","segments":[)"
        R"({"category":"intercept","type":"CustomerDefined","identifier":"SI_1"},)"
        R"({"category":"action","type":"nativeAppFeedback","identifier":"A\u001b[2J\n1"}]}]})";
    struct Case {
        Call call;
        std::string line;
    };
    // Expected lines drop the query, so sdkKey never reaches a description; the report body is
    // summarized by events and the sessions body by its top-level keys only, while a form body or
    // malformed JSON gives just method and path.
    const std::vector<Case> cases{
        {{.target = "/mobile-sdk/v1/sdkconfig?T_CLIENT_VERSION&sdkKey=SECRETKEY"},
         "GET /mobile-sdk/v1/sdkconfig"},
        {{.method = "POST", .target = "/brevola-reporting-service/report?sdkKey=SECRETKEY", .body = report},
         R"(POST /brevola-reporting-service/report initiate intercept "SI_1"; )"
         R"(display intercept "SI_1", action nativeAppFeedback "A\x1b[2J\x0a1")"},
        {{.method = "POST",
          .target = "/brevola-survey-taking-service/v1/sessions",
          .body = R"({"surveyConnection":{"id":"SECRETKEY"},"language":"de"})"},
         "POST /brevola-survey-taking-service/v1/sessions {language, surveyConnection}"},
        {{.method = "POST", .target = "/VistrelEngine/Ajax.php", .body = "sdkKey=SECRETKEY&message=m"},
         "POST /VistrelEngine/Ajax.php"},
        {{.method = "POST", .target = "/brevola-reporting-service/report", .body = "{not json"},
         "POST /brevola-reporting-service/report"},
        {{.target = "/nowhere?sdkKey=SECRETKEY"}, "GET /nowhere"},
    };
    for (const auto& c : cases) ASSERT_FALSE(fetch(server->port(), c.call).error) << c.call.target;

    // Waiting for all records ensures the hook has run for every case before seen is read.
    ASSERT_TRUE(server->waitForRequests(cases.size(), 5s));
    std::lock_guard lock(mutex);
    ASSERT_EQ(seen.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].call.target);
        EXPECT_EQ(seen[i].target, cases[i].call.target);  // the hook is given the request whole
        // The name of the emulator's single serving thread.
        EXPECT_EQ(seen[i].thread, "tvm-emulator");
        EXPECT_EQ(seen[i].line, cases[i].line);
    }
}

// ---- Scripting --------------------------------------------------------------------------------------

TEST(EmulatorTest, ScriptedRepliesOverrideFixturesAndTheLatestMatchWins) {
    auto server = startEmulator();
    const std::string intercept = "/mobile-sdk/v1/project/ZN_demo/intercepts/SI_checkout";
    // The braced placeholders match any project and intercept, and the query plays no part in
    // matching.
    server->script("GET", "/mobile-sdk/v1/project/{projectId}/intercepts/{interceptId}",
                   {.status = 500, .body = "down", .headers = {{"Content-Type", "text/plain"}}});
    server->script("POST", "/brevola-reporting-service/report",
                   {.status = 204, .body = "ignored", .headers = {{"Retry-After", "5"}}});
    // Method "*" matches any method, DELETE below included; no Content-Type is scripted.
    server->script("*", "/custom/{id}", {.status = 418, .body = R"({"teapot":true})"});

    auto outcome = fetch(server->port(), {.target = intercept + "?interceptRevision=3"});
    EXPECT_EQ(outcome.status, 500u);
    EXPECT_EQ(outcome.body, "down");
    EXPECT_EQ(outcome.header("Content-Type"), "text/plain");

    outcome = fetch(server->port(), {.method = "POST", .target = "/brevola-reporting-service/report"});
    EXPECT_EQ(outcome.status, 204u);
    EXPECT_EQ(outcome.body, "");  // a 204 has no body
    EXPECT_EQ(outcome.header("Retry-After"), "5");

    outcome = fetch(server->port(), {.method = "DELETE", .target = "/custom/1"});
    EXPECT_EQ(outcome.status, 418u);
    // A script without a Content-Type is sent as JSON.
    EXPECT_EQ(outcome.header("Content-Type"), "application/json");

    // A later, narrower script wins over the earlier pattern; clearing returns to the fixtures.
    server->script("GET", intercept, {.status = 200, .body = R"({"narrow":1})"});
    EXPECT_EQ(fetch(server->port(), {.target = intercept}).body, R"({"narrow":1})");
    // The earlier pattern still answers other intercepts.
    EXPECT_EQ(fetch(server->port(), {.target = "/mobile-sdk/v1/project/P/intercepts/I"}).status, 500u);
    server->clearScripts();
    // With scripts cleared, the fixture answers again.
    EXPECT_EQ(fetch(server->port(), {.target = intercept}).body,
              readFile(kFixtures / "intercepts/SI_checkout.json"));
}

TEST(EmulatorTest, DelayIsATimerThatDoesNotHoldUpOtherRequests) {
    auto server = startEmulator();
    // A 1.5 s delay on one route only.
    server->script("GET", "/slow", {.status = 200, .body = "{}", .delay = 1500ms});

    const auto began = std::chrono::steady_clock::now();
    auto slow = fetchAsync(server->port(), {.target = "/slow"});
    // Makes sure the slow request is inside the server before the fast one is sent, so the order
    // below means something.
    ASSERT_TRUE(server->waitForRequests(1, 5s));
    const auto fast = fetch(server->port(), {.target = "/mobile-sdk/v1/sdkconfig"});
    EXPECT_EQ(fast.status, 200u);
    // The fast reply came back while the slow one is still pending, so the delay did not block the
    // single serving thread.
    EXPECT_EQ(slow.wait_for(0ms), std::future_status::timeout)
        << "the delayed reply came before the fast one";
    EXPECT_EQ(slow.get().status, 200u);
    // The delay really applied: at least 1.5 s from sending to reply.
    EXPECT_GE(std::chrono::steady_clock::now() - began, 1500ms);
}

TEST(EmulatorTest, ScriptedDropClosesTheConnectionWithoutAReply) {
    auto server = startEmulator();
    server->script("GET", "/mobile-sdk/v1/sdkconfig", {.dropConnection = true});
    const auto outcome = fetch(server->port(), {.target = "/mobile-sdk/v1/sdkconfig"});
    // The client sees a transport error and no status, since the connection closes before any
    // reply bytes.
    EXPECT_TRUE(outcome.error) << "status " << outcome.status;
    // A dropped request is still recorded.
    EXPECT_EQ(server->requests().size(), 1u);
}

// ---- Gates ----------------------------------------------------------------------------------------

TEST(EmulatorTest, HeldRequestIsAnsweredOnceReleased) {
    auto server = startEmulator();
    // Matching requests wait at this gate until it is released; the test keeps the handle to watch
    // and open it.
    auto gate = server->hold("GET", "/mobile-sdk/v1/project/{projectId}/intercepts/{interceptId}");
    auto held =
        fetchAsync(server->port(), {.target = "/mobile-sdk/v1/project/ZN_demo/intercepts/SI_checkout"});
    // Blocks until the request reached the gate, so the checks below see it held.
    ASSERT_TRUE(gate->waitForHeld(1, 5s));
    // Other routes are not held meanwhile.
    EXPECT_EQ(fetch(server->port(), {.target = "/mobile-sdk/v1/sdkconfig"}).status, 200u);
    // Still pending after another route was answered.
    EXPECT_EQ(held.wait_for(0ms), std::future_status::timeout);

    // The reply is decided when the gate opens, so a script set while holding applies.
    server->script("GET", "/mobile-sdk/v1/project/{projectId}/intercepts/{interceptId}",
                   {.status = 503, .body = "{}"});
    gate->release();
    EXPECT_EQ(held.get().status, 503u);
    // Released requests leave the held count, and none was closed by the client.
    EXPECT_EQ(gate->heldCount(), 0u);
    EXPECT_EQ(gate->closedConnections(), 0u);
    EXPECT_TRUE(gate->isReleased());

    // An open gate lets later requests through at once.
    EXPECT_EQ(fetch(server->port(), {.target = "/mobile-sdk/v1/project/P/intercepts/I"}).status, 503u);
}

TEST(EmulatorTest, ClientClosingAHeldConnectionIsSeen) {
    auto server = startEmulator();
    auto gate = server->hold("*", "/brevola-reporting-service/report");

    // A blocking client that never reads lets the test choose exactly when the connection closes.
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(loopback(server->port()));
    http::request<http::string_body> request{http::verb::post, "/brevola-reporting-service/report", 11, "{}"};
    request.set(http::field::host, "127.0.0.1");
    request.prepare_payload();
    http::write(stream, request);
    ASSERT_TRUE(gate->waitForHeld(1, 5s));
    EXPECT_EQ(gate->closedConnections(), 0u);

    // Closes both directions while the request is still held; the gate should notice.
    stream.socket().shutdown(tcp::socket::shutdown_both);
    stream.close();
    ASSERT_TRUE(gate->waitForClientClose(5s));
    EXPECT_EQ(gate->closedConnections(), 1u);
    EXPECT_EQ(gate->heldCount(), 0u);
    // The count is updated on the server thread, so this polls instead of reading once.
    EXPECT_TRUE(tvmtest::waitUntil([&] { return server->openConnections() == 0; }, 5s));

    // Nothing is left waiting behind the gate: releasing it later is harmless and the server serves on.
    gate->release();
    // release opened the gate, so this new report passes straight through to the fixture's 200.
    EXPECT_EQ(fetch(server->port(), {.method = "POST", .target = "/brevola-reporting-service/report"}).status,
              200u);
}

// ---- Lifecycle and load -------------------------------------------------------------------------------

TEST(EmulatorTest, StopEndsPromptlyWithRequestsHeldAndDelayed) {
    auto server = startEmulator();
    auto gate = server->hold("GET", "/mobile-sdk/v1/sdkconfig");
    // Three requests will wait at the gate and two on an hour-long delay, so stop has both kinds
    // to cut short.
    server->script("POST", "/brevola-reporting-service/report", {.status = 200, .body = "{}", .delay = 1h});
    std::vector<std::future<Outcome>> inFlight;
    for (int i = 0; i < 3; ++i)
        inFlight.push_back(fetchAsync(server->port(), {.target = "/mobile-sdk/v1/sdkconfig"}));
    for (int i = 0; i < 2; ++i) {
        inFlight.push_back(
            fetchAsync(server->port(), {.method = "POST", .target = "/brevola-reporting-service/report"}));
    }
    // All five are inside the server before stop is called.
    ASSERT_TRUE(gate->waitForHeld(3, 5s));
    ASSERT_TRUE(server->waitForRequests(5, 5s));
    // Still one thread with five requests in flight.
    EXPECT_EQ(tvmtest::countThreadsNamed("tvm-emulator"), 1);

    const auto began = std::chrono::steady_clock::now();
    server->stop();
    // Stop must not wait out the gate or the delay; 2 s is far below the hour.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 2s);
    for (auto& request : inFlight) {
        ASSERT_EQ(request.wait_for(5s), std::future_status::ready);
        // Each client gets a transport error; none receives a reply.
        EXPECT_TRUE(request.get().error) << "a request in flight was answered after stop";
    }
    EXPECT_EQ(tvmtest::countThreadsNamed("tvm-emulator"), 0);
    // The listening socket is gone, so a new connection is refused.
    EXPECT_EQ(fetch(server->port(), {.target = "/mobile-sdk/v1/sdkconfig"}).error,
              asio::error::connection_refused);

    gate->release();  // after stop: no effect, no crash
    server->stop();   // idempotent
    // A stopped emulator does not start again.
    EXPECT_FALSE(server->start().has_value());
}

TEST(EmulatorTest, ServesHundredsOfConcurrentConnectionsOnItsOneThread) {
    auto server = startEmulator();
    constexpr int kClients = 300;
    auto gate = server->hold("GET", "/mobile-sdk/v1/sdkconfig");

    asio::io_context io;
    std::vector<std::future<Outcome>> replies;
    // All 300 calls share one client io_context, so they run as concurrent coroutines on the one
    // client thread started below.
    for (int i = 0; i < kClients; ++i) {
        replies.push_back(asio::co_spawn(
            io, plainCall(server->port(), {.target = "/mobile-sdk/v1/sdkconfig?i=" + std::to_string(i)}),
            asio::use_future));
    }
    // Started after every coroutine is spawned; it returns once all calls have ended.
    std::thread client([&io] { io.run(); });
    // Every request is in the server at once, and it still runs one thread.
    const bool allHeld = gate->waitForHeld(kClients, 20s);
    EXPECT_TRUE(allHeld) << gate->heldCount();
    // Each held request keeps its own connection open.
    EXPECT_EQ(server->openConnections(), static_cast<std::size_t>(kClients));
    EXPECT_EQ(tvmtest::countThreadsNamed("tvm-emulator"), 1);
    gate->release();
    client.join();
    int answered = 0;
    for (auto& reply : replies) answered += reply.get().status == 200 ? 1 : 0;
    EXPECT_EQ(answered, kClients);
    // One connection per call, so no client retried or reused a connection.
    EXPECT_EQ(server->acceptedConnections(), static_cast<std::size_t>(kClients));
}

TEST(EmulatorTest, OversizedAndMalformedRequestsAreRefusedAndServingGoesOn) {
    // A body limit of 1024 bytes; the 4096-byte body below exceeds it.
    auto server = startEmulator({.maxBodyBytes = 1024});
    auto tooLarge = fetch(
        server->port(),
        {.method = "POST", .target = "/brevola-reporting-service/report", .body = std::string(4096, 'x')});
    EXPECT_EQ(tooLarge.status, 413u);

    asio::io_context io;
    tcp::socket garbage(io);
    garbage.connect(loopback(server->port()));
    // Bytes that do not form an HTTP request; the server should close the connection rather than
    // wait for more.
    asio::write(garbage, asio::buffer(std::string("\x16\x03\x01 not http at all\r\n\r\n")));
    std::array<char, 64> sink{};
    boost::system::error_code readError;
    // Returns only when the server sends or closes; an error here means it closed.
    garbage.read_some(asio::buffer(sink), readError);
    EXPECT_TRUE(readError) << "a malformed request left the connection open";

    // Neither the oversized nor the malformed request was recorded.
    EXPECT_TRUE(server->requests().empty());
    EXPECT_EQ(fetch(server->port(), {.target = "/mobile-sdk/v1/sdkconfig"}).status, 200u);
}

TEST(EmulatorTest, StartReportsWhatPreventsServing) {
    auto running = startEmulator();
    struct Case {
        std::string name;
        Emulator::Options options;
    };
    // Each case must fail at start: a folder that does not exist, the running emulator's port, TLS
    // with no certificate, and TLS with unparsable PEM.
    const Case cases[] = {
        {"missing fixtures folder", {.fixturesDir = "/nonexistent/fixtures"}},
        {"port in use", {.fixturesDir = kFixtures.string(), .port = running->port()}},
        {"TLS without a certificate", {.fixturesDir = kFixtures.string(), .tls = true}},
        {"TLS with a broken key",
         {.fixturesDir = kFixtures.string(), .tls = true, .certificatePem = "x", .privateKeyPem = "y"}},
    };
    for (const auto& c : cases) {
        Emulator server(c.options);
        const auto started = server.start();
        EXPECT_FALSE(started.has_value()) << c.name;
        if (!started) {
            // A failed start explains itself with a non-empty message.
            EXPECT_FALSE(started.error().empty()) << c.name;
        }
    }
    // Only the running emulator's thread exists, so the failed starts left none behind.
    EXPECT_EQ(tvmtest::countThreadsNamed("tvm-emulator"), 1);
    EXPECT_FALSE(running->start().has_value()) << "started twice";
}

// ---- TLS ------------------------------------------------------------------------------------------

TEST(EmulatorTest, HttpsWithAGeneratedCertificateServesAClientThatTrustsIt) {
    // The certificate names zndemo-demobrand.localhost; the first case below shows it is also
    // accepted for localhost.
    const auto certificate = generateSelfSignedCertificate({"zndemo-demobrand.localhost"});
    ASSERT_TRUE(certificate.has_value()) << certificate.error();
    const auto other = generateSelfSignedCertificate();
    ASSERT_TRUE(other.has_value()) << other.error();
    auto server = startEmulator({.tls = true,
                                 .certificatePem = certificate->certificatePem,
                                 .privateKeyPem = certificate->privateKeyPem});
    EXPECT_EQ(server->baseUrl(), "https://127.0.0.1:" + std::to_string(server->port()));

    struct Case {
        std::string name;
        std::string trusted;
        std::string host;
        bool answered;
    };
    const Case cases[] = {
        {"trusted, localhost", certificate->certificatePem, "localhost", true},
        {"trusted, per-project host", certificate->certificatePem, "zndemo-demobrand.localhost", true},
        {"trusted, name not in the certificate", certificate->certificatePem, "other.localhost", false},
        {"another certificate trusted", other->certificatePem, "localhost", false},
        {"nothing trusted", "", "localhost", false},
    };
    for (const auto& c : cases) {
        const auto outcome =
            fetchTls(server->port(), {.target = "/mobile-sdk/v1/sdkconfig"}, c.trusted, c.host);
        EXPECT_EQ(!outcome.error, c.answered) << c.name << ": " << outcome.error.message();
        if (c.answered) {
            EXPECT_EQ(outcome.body, readFile(kFixtures / "sdkconfig.json")) << c.name;
        }
    }
    // Only the two accepted handshakes reach HTTP; failed handshakes leave no record.
    EXPECT_EQ(server->requests().size(), 2u);

    // A client that gives up on a held request is seen over TLS too.
    auto gate = server->hold("GET", "/mobile-sdk/v1/sdkconfig");
    // The 1 s client deadline passes while the request is held, so the client gives up and closes.
    const auto abandoned = fetchTls(server->port(), {.target = "/mobile-sdk/v1/sdkconfig", .timeout = 1s},
                                    certificate->certificatePem, "localhost");
    EXPECT_EQ(abandoned.error, beast::error::timeout) << abandoned.error.message();
    EXPECT_TRUE(gate->waitForClientClose(5s));
    // Removing the gate lets the later sdkconfig requests below through.
    server->clearGates();

    // A plain-HTTP client on the TLS port gets no reply, and the server serves on.
    EXPECT_TRUE(fetch(server->port(), {.target = "/mobile-sdk/v1/sdkconfig"}).error);
    // A TLS call right after still succeeds, so the plain-text bytes did not stop the server.
    EXPECT_FALSE(fetchTls(server->port(), {.target = "/mobile-sdk/v1/sdkconfig"}, certificate->certificatePem,
                          "localhost")
                     .error);
}

// ---- The executable -----------------------------------------------------------------------------------

TEST(EmulatorTest, ExecutablePrintsItsPortAndServesUntilTerminated) {
    // A pipe for the child's stdout; only its first line, which announces the port, is read.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child the pipe's write end becomes stdout and the read end is closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string program = tvmtest::emulatorExecutable().string();
    const std::string fixtures = kFixtures.string();
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("--fixtures"),
                            const_cast<char*>(fixtures.c_str()), nullptr};
    pid_t pid = 0;
    // Spawned with the test's environment; argv points into strings that outlive the call.
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's write end lets the read below end with EOF if the child exits without
    // printing.
    close(out[1]);

    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    ASSERT_TRUE(line.starts_with("listening 127.0.0.1:")) << line;
    const auto port = static_cast<std::uint16_t>(std::stoi(line.substr(std::strlen("listening 127.0.0.1:"))));
    EXPECT_EQ(fetch(port, {.target = "/mobile-sdk/v1/sdkconfig"}).body,
              readFile(kFixtures / "sdkconfig.json"));

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = -1;
    // Polling with WNOHANG means a child that ignores SIGTERM fails the wait after 10 s instead of
    // hanging the test.
    EXPECT_TRUE(tvmtest::waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10s));
    // SIGTERM must lead to a normal exit with status 0, not death by the signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace emulator
