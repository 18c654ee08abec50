/*
 * Tests NetworkClient against a local HTTP emulator through a real URLSessionImpl. Each test
 * scripts or holds replies on `emu`, builds a request with the client's request factory and runs
 * `send`. It then checks what the emulator actually received, the resulting ApiError and the lines
 * in the RecordingLog. SetUp starts the emulator, and the fixture's client carries the base header
 * `x-client-id: tvm-sdk` and the base query item `base=b/1`, so both show up on every request. The
 * codec writes to the same log as the client, so decoding lines would land in the same recording.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "platform/foundation/URLSessionImpl.hpp"
#include "support/NetworkTestSupport.hpp"
#include "tools/emulator/Emulator.hpp"

using foundation::URLErrorCode;
using nettest::metadataValue;
using nettest::run;
using tvm::ApiError;
using tvm::EmptyResponse;
using tvm::NetworkClient;
using namespace std::chrono_literals;

namespace {

// Request body for the POST tests; `toJson` below writes both fields as the keys `path` and
// `count`.
struct Payload {
    std::string path{};
    int count = 0;
};

// The first test compares the emulator's body with `codec->encodeBody(payload)` rather than with a
// literal, so the key order here need not be repeated anywhere else.
nlohmann::json toJson(const Payload& payload) {
    tvm::JsonObjectWriter object;
    object.add("path", payload.path);
    object.add("count", payload.count);
    return std::move(object).take();
}

// With `drop` set the emulator cuts the connection instead of answering, which the `/dropped` case
// expects to surface as `networkConnectionLost`.
emulator::Reply reply(unsigned status, std::string body, bool drop = false) {
    emulator::Reply r;
    r.status = status;
    r.body = std::move(body);
    r.dropConnection = drop;
    return r;
}

class NetworkClientEmulatorTest : public ::testing::Test {
protected:
    // If the emulator cannot start, the test stops here with its error text, before any request
    // targets `baseUrl()`.
    void SetUp() override {
        auto started = emu.start();
        ASSERT_TRUE(started) << started.error();
    }

    // Builds a GET with no extra query items or headers. If building fails, EXPECT marks the test
    // failed but a default URLRequest is still returned so the caller can carry on.
    foundation::URLRequest request(const std::string& path, std::string_view method = "GET") const {
        auto built = client->requestFactory().makeRequest(emu.baseUrl() + path, method, {}, {});
        EXPECT_TRUE(built);
        return built ? *built : foundation::URLRequest();
    }

    emulator::Emulator emu;
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<const tvm::JSONCodec> codec = std::make_shared<const tvm::JSONCodec>(log);
    // Members initialise in declaration order, so `log` and `codec` already exist when the client
    // is built from them; moving this field above them would hand the client null pointers.
    std::shared_ptr<NetworkClient> client =
        std::make_shared<NetworkClient>(std::make_shared<foundation::URLSessionImpl>(), log, codec,
                                        tvm::HeaderDictionary{{"x-client-id", "tvm-sdk"}},
                                        std::vector<foundation::URLQueryItem>{{"base", "b/1"}});
};

// The per-request header `x-client-id: override` must win over the base value `tvm-sdk`, and the
// request's own query items must come before the base item.
TEST_F(NetworkClientEmulatorTest, TheRequestCarriesExactlyTheQueryHeadersAndBody) {
    emu.script("POST", "/api/things", reply(200, R"({"ok":true})"));
    const Payload payload{"a/b", 3};
    auto built = client->requestFactory().makeRequest(
        emu.baseUrl() + "/api/things", "POST", {{"sdkKey", "k&1=2"}, {"projectId", "p 1"}},
        {{"x-custom", "c"}, {"x-client-id", "override"}}, payload);
    ASSERT_TRUE(built);
    const auto result = run(client->send<EmptyResponse>(*built));
    ASSERT_TRUE(result) << result.error().errorMessage();

    const auto requests = emu.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& seen = requests[0];
    EXPECT_EQ(seen.method, "POST");
    // `k&1=2` becomes `k%261%3D2` and `p 1` becomes `p%201`. The base item `base=b/1` is appended
    // last with its `/` left unescaped.
    EXPECT_EQ(seen.target, "/api/things?sdkKey=k%261%3D2&projectId=p%201&base=b/1");
    EXPECT_EQ(seen.header("x-client-id"), "override");
    EXPECT_EQ(seen.header("x-custom"), "c");
    // The factory stamps each request with an `x-transaction-id`, and the emulator must see that
    // same value.
    EXPECT_EQ(seen.header("x-transaction-id"), built->value("x-transaction-id").value());
    EXPECT_EQ(seen.header("Content-Type"), "application/json; charset=UTF-8");
    const auto encoded = codec->encodeBody(payload);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(seen.body, nettest::text(*encoded));

    // The lines name the address without its query.
    for (const auto& line : log->lines()) {
        EXPECT_EQ(metadataValue(line.metadata, "url"), emu.baseUrl() + "/api/things") << line.message;
    }
    // One successful send writes exactly one reply line.
    EXPECT_EQ(log->linesWith("Received response").size(), 1u);
}

TEST_F(NetworkClientEmulatorTest, FailingRepliesGiveTheirErrorsAndLines) {
    struct Case {
        std::string path;
        emulator::Reply reply;
        ApiError error;
        std::string line;
        std::string statusCode;  // of the line, when it has one
    };
    // `/empty` is status 200 yet fails as `invalidResponse`, after a normal "Received response"
    // line. `/dropped` never gets a status, so its line has no `statusCode` key.
    const std::vector<Case> cases{
        {"/missing", reply(404, R"({"error":"no"})"), ApiError::requestFailed(404), "Request failed.", "404"},
        {"/broken", reply(500, "oops"), ApiError::requestFailed(500), "Request failed.", "500"},
        {"/empty", reply(200, ""), ApiError::invalidResponse(), "Received response", "200"},
        {"/dropped", reply(200, "", true), ApiError::networkError(URLErrorCode::networkConnectionLost),
         "Network request failed.", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        log->clear();
        emu.script("GET", c.path, c.reply);
        const auto result = run(client->send<EmptyResponse>(request(c.path)));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
        const auto lines = log->linesWith(c.line);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(metadataValue(lines[0].metadata, "statusCode"),
                  c.statusCode.empty() ? std::nullopt : std::optional<std::string>(c.statusCode));
        if (c.error == ApiError::invalidResponse()) {
            EXPECT_EQ(metadataValue(lines[0].metadata, "responseSize"), "0B");
        }
        // None of these failures reaches the JSON decoder.
        EXPECT_TRUE(log->linesWith("JSON decoding failed").empty());
    }
}

TEST_F(NetworkClientEmulatorTest, CancellingTheCallerAbortsTheTransferPromptly) {
    // The held route keeps the request open on the server until `release`; `waitForHeld(1, …)`
    // makes sure the transfer is in flight before cancelling.
    auto gate = emu.hold("GET", "/slow");
    auto handle = concurrency::spawn(concurrency::GlobalExecutor::executor(), client->send(request("/slow")));
    ASSERT_TRUE(gate->waitForHeld(1, 10s));

    const auto cancelledAt = std::chrono::steady_clock::now();
    handle.cancel();
    ASSERT_TRUE(tvmtest::waitUntil([&] { return handle.isFinished(); }, 10s));
    // Cancellation has to end the task well before the 10 s wait, not merely eventually.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, 2s);

    const auto result = handle.result();
    ASSERT_TRUE(result);
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error(), ApiError::networkError(URLErrorCode::cancelled));
    const auto lines = log->linesWith("Network request failed.");
    ASSERT_EQ(lines.size(), 1u);
    // The failure line's `error` text must contain `-999`.
    EXPECT_NE(metadataValue(lines[0].metadata, "error").value_or("").find("-999"), std::string::npos);
    // The connection really went away.
    EXPECT_TRUE(gate->waitForClientClose(10s));
    // Lets the emulator's held handler finish so it is not left blocked when the test ends.
    gate->release();
}

}  // namespace

TEST_F(NetworkClientEmulatorTest, EachRedirectFollowedIsLoggedWithItsTargetsHostOnly) {
    // Hop one is a 302 to an absolute URL on the same host whose query holds `token=secret`. Hop
    // two is a 301 with a relative Location, and hop three answers 200.
    emu.script("GET", "/first", emulator::Reply{.status = 302,
                                                .headers = {{"Location", emu.baseUrl("p1.localhost") +
                                                                             "/second?token=secret"}}});
    emu.script("GET", "/second", emulator::Reply{.status = 301, .headers = {{"Location", "/final"}}});
    emu.script("GET", "/final", reply(200, "{}"));
    // The first request already targets `p1.localhost`, so every hop stays on one host and is
    // followed rather than refused.
    auto first = client->requestFactory().makeRequest(emu.baseUrl("p1.localhost") + "/first", "GET", {}, {});
    ASSERT_TRUE(first);
    const auto result = run(client->send<EmptyResponse>(*first));
    ASSERT_TRUE(result) << result.error().errorMessage();

    const auto lines = log->linesWith("Followed redirect");
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.tag, tvm::LogTag::network);
        EXPECT_FALSE(line.error);
        EXPECT_EQ(metadataValue(line.metadata, "host"), "p1.localhost");
        // Each redirect line names the original request's address, never a hop's target, and the
        // loop below checks that no metadata value carries the token.
        EXPECT_EQ(metadataValue(line.metadata, "url"), emu.baseUrl("p1.localhost") + "/first");
        for (const auto& [key, value] : line.metadata) EXPECT_EQ(value.find("secret"), std::string::npos);
    }
    // Not redirected: no such line.
    log->clear();
    ASSERT_TRUE(run(client->send<EmptyResponse>(request("/final"))));
    EXPECT_TRUE(log->linesWith("Followed redirect").empty());
}

// A request's body and its query (the SDK key) never reach another host: a redirect there fails the
// request with a line naming the refused host, and that host receives nothing.
TEST_F(NetworkClientEmulatorTest, ARedirectToAnotherHostIsRefusedWithALineNamingIt) {
    // A second emulator stands for the foreign host; its route is scripted only so a reply would
    // exist if anything ever arrived.
    emulator::Emulator other;
    ASSERT_TRUE(other.start());
    other.script("*", "/taken", reply(200, "{}"));
    emu.script("POST", "/sessions",
               emulator::Reply{.status = 307,
                               .headers = {{"Location", other.baseUrl("evil.localhost") + "/taken"}}});
    const Payload payload{"typed answer", 1};
    auto built = client->requestFactory().makeRequest(emu.baseUrl() + "/sessions", "POST",
                                                      {{"sdkKey", "secret-key"}}, {}, payload);
    ASSERT_TRUE(built);
    const auto result = run(client->send<EmptyResponse>(*built));
    ASSERT_FALSE(result);
    // The cross-host 307 ends the send as `unsupportedURL` instead of being followed.
    EXPECT_EQ(result.error(), ApiError::networkError(URLErrorCode::unsupportedURL));

    EXPECT_TRUE(other.requests().empty());
    // No connection is even opened to the other host, not only no request.
    EXPECT_EQ(other.acceptedConnections(), 0u);
    const auto lines = log->linesWith("Network request failed.");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].error);
    const auto error = metadataValue(lines[0].metadata, "error").value_or("");
    EXPECT_NE(error.find("evil.localhost"), std::string::npos) << error;
    for (const auto& [key, value] : lines[0].metadata) EXPECT_EQ(value.find("secret-key"), std::string::npos);
    EXPECT_TRUE(log->linesWith("Followed redirect").empty());
}
