/*
 * Tests NetworkClient against FakeURLSession, which answers with a scripted reply or URLError and
 * records every request, so no network is needed. The tests check status handling, log lines and
 * their metadata, body decoding, cancellation, the raw `load` path and deriving a client with
 * another session. The client logs to `log` and its codec to the separate `codecLog`, so decoding
 * lines can be told apart from network lines. Each `send` writes "Sending request" first and then
 * one outcome line, and several tests count on exactly that pair.
 */
#include "PrivateSide/Common/Network/NetworkClient.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "platform/foundation/FakeURLSession.hpp"
#include "support/NetworkTestSupport.hpp"

using foundation::FakeURLSession;
using foundation::URLError;
using foundation::URLErrorCode;
using foundation::URLRequest;
using nettest::bytes;
using nettest::metadataKeys;
using nettest::metadataValue;
using nettest::run;
using nettest::text;
using tvm::ApiError;
using tvm::EmptyResponse;
using tvm::NetworkClient;
using Keys = std::vector<std::string>;

namespace {

// Every line's `url` value is expected to equal this address exactly, because lines drop the query
// string.
constexpr const char* kAddress = "https://api.example/v1/things";

class NetworkClientTest : public ::testing::Test {
protected:
    // With `withLogger` false the client gets a null logger, but its codec still logs to
    // `codecLog`.
    std::shared_ptr<NetworkClient> makeClient(bool withLogger = true) const {
        return std::make_shared<NetworkClient>(session, withLogger ? log : nullptr,
                                               std::make_shared<const tvm::JSONCodec>(codecLog));
    }

    URLRequest get(std::vector<foundation::URLQueryItem> items = {}) const {
        auto request = client->requestFactory().makeRequest(kAddress, "GET", items, {});
        EXPECT_TRUE(request);
        return request ? *request : URLRequest();
    }

    // Sets the answer the fake gives every later request until it is replaced.
    void reply(int status, std::string body,
               std::vector<std::pair<std::string, std::string>> headers = {}) const {
        session->setDefault(FakeURLSession::Reply{status, std::move(headers), std::move(body)});
    }

    // Fails the test unless exactly one line has the message; on a mismatch it returns nullopt so
    // callers can ASSERT on it.
    std::optional<tvmtest::RecordedLine> onlyLine(std::string_view message) const {
        const auto found = log->linesWith(message);
        EXPECT_EQ(found.size(), 1u) << message;
        if (found.size() != 1) return std::nullopt;
        return found[0];
    }

    std::shared_ptr<FakeURLSession> session = std::make_shared<FakeURLSession>();
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<tvmtest::RecordingLog> codecLog = std::make_shared<tvmtest::RecordingLog>();
    // Declared after `session`, `log` and `codecLog` because `makeClient` reads them during member
    // initialisation.
    std::shared_ptr<NetworkClient> client = makeClient();
};

TEST_F(NetworkClientTest, StatusCodesOutside200To299Fail) {
    struct Case {
        int status;
        bool passes;
    };
    // The boundaries sit on both sides of the range: 199 and 300 fail, while 200 and 299 pass.
    const std::vector<Case> cases{{199, false}, {200, true},  {204, true},  {299, true},
                                  {300, false}, {304, false}, {404, false}, {500, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        log->clear();
        reply(c.status, "payload", {{"X-Custom", "v"}});
        const auto request = get();
        const auto result = run(client->send(request));
        // "?" only keeps the comparison defined if the factory ever left the id out.
        const auto id = request.value("x-transaction-id").value_or("?");
        if (c.passes) {
            ASSERT_TRUE(result) << result.error().errorMessage();
            EXPECT_EQ(text(result->first), "payload");
            EXPECT_EQ(result->second.at("X-Custom"), "v");
            const auto line = onlyLine("Received response");
            ASSERT_TRUE(line);
            EXPECT_FALSE(line->error);
            EXPECT_EQ(line->metadata, (tvm::LogMetadata{{"method", "GET"},
                                                        {"url", kAddress},
                                                        {"statusCode", std::to_string(c.status)},
                                                        {"responseSize", "7B"},
                                                        {"x-transaction-id", id}}));
            EXPECT_TRUE(log->linesWith("Request failed.").empty());
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), ApiError::requestFailed(c.status));
            const auto line = onlyLine("Request failed.");
            ASSERT_TRUE(line);
            EXPECT_TRUE(line->error);
            EXPECT_TRUE(line->sendRemote);
            // Failure lines have no `responseSize`, and they are flagged as errors and for remote
            // sending.
            EXPECT_EQ(line->metadata, (tvm::LogMetadata{{"method", "GET"},
                                                        {"url", kAddress},
                                                        {"statusCode", std::to_string(c.status)},
                                                        {"x-transaction-id", id}}));
            EXPECT_TRUE(log->linesWith("Received response").empty());
        }
        // Every send announces itself first, on the network tag.
        const auto all = log->lines();
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.front().message, "Sending request");
        for (const auto& l : all) EXPECT_EQ(l.tag, tvm::LogTag::network);
    }
}

TEST_F(NetworkClientTest, SendingRequestDescribesMethodTypeAndBodySize) {
    struct Case {
        std::string name;
        URLRequest request;
        Keys keys;
        std::optional<std::string> contentType;
        std::optional<std::string> bodySize;
    };
    // The empty POST gets an explicit zero-length body, which is reported as `0B`. A GET has no
    // body at all and gets no `bodySize` key.
    const auto& factory = client->requestFactory();
    auto emptyPost = *factory.makeRequest(kAddress, "POST", {}, {});
    emptyPost.setHTTPBody(std::vector<std::uint8_t>{});
    auto jsonPost =
        *factory.makeRequest(kAddress, "POST", {}, {}, std::string("abcdefgh"));  // "abcdefgh" quoted
    const std::vector<Case> cases{
        {"GET without body", get(), {"method", "url", "x-transaction-id"}, std::nullopt, std::nullopt},
        {"POST with an empty body",
         emptyPost,
         {"method", "url", "x-transaction-id", "bodySize"},
         std::nullopt,
         "0B"},
        {"POST with a 10-byte JSON body",
         jsonPost,
         {"method", "url", "x-transaction-id", "contentType", "bodySize"},
         "application/json; charset=UTF-8",
         "10B"},
    };
    reply(200, "{}");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        ASSERT_TRUE(run(client->send(c.request)));
        const auto line = onlyLine("Sending request");
        ASSERT_TRUE(line);
        EXPECT_FALSE(line->error);
        // The keys are compared as an ordered vector, so their order in the line is fixed too.
        EXPECT_EQ(metadataKeys(line->metadata), c.keys);
        EXPECT_EQ(metadataValue(line->metadata, "method"), c.request.httpMethod());
        EXPECT_EQ(metadataValue(line->metadata, "x-transaction-id"), c.request.value("x-transaction-id"));
        EXPECT_EQ(metadataValue(line->metadata, "contentType"), c.contentType);
        EXPECT_EQ(metadataValue(line->metadata, "bodySize"), c.bodySize);
    }
    // The session got the request exactly as built.
    const auto sent = session->requests();
    ASSERT_EQ(sent.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(sent[i].httpBody(), cases[i].request.httpBody());
        EXPECT_EQ(sent[i].allHTTPHeaderFields(), cases[i].request.allHTTPHeaderFields());
        EXPECT_EQ(sent[i].url(), cases[i].request.url());
    }
}

// The reply's `x-transaction-id` wins over the request's on the outcome line. The "Sending
// request" line always uses the request's own id.
TEST_F(NetworkClientTest, ReplyLinesNameTheRepliesTransactionIdElseTheRequests) {
    struct Case {
        std::string name;
        bool requestHasId;
        std::vector<std::pair<std::string, std::string>> replyHeaders;
        std::optional<std::string> replyId;  // none: the request's id is expected
        std::optional<std::string> requestId;
    };
    const std::vector<Case> cases{
        {"reply id wins",
         true,
         {{"x-transaction-id", "REPLY-ID"}, {"x-request-id", "r-1"}},
         "REPLY-ID",
         "r-1"},
        {"request id without a reply id", true, {}, std::nullopt, std::nullopt},
        {"reply header of another spelling does not count",
         true,
         {{"X-Transaction-Id", "OTHER"}},
         std::nullopt,
         std::nullopt},
        {"neither", false, {}, "", std::nullopt},
    };
    for (const int status : {200, 500}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name + " / " + std::to_string(status));
            log->clear();
            reply(status, "{}", c.replyHeaders);
            auto request = get();
            // Removes the factory's transaction id header from this request.
            if (!c.requestHasId) request.setValue(std::nullopt, "x-transaction-id");
            (void)run(client->send(request));
            // For example, in the "reply id wins" case this is `REPLY-ID`; with no reply id it
            // falls back to the request's header.
            const auto expectedId = c.replyId.value_or(request.value("x-transaction-id").value_or("?"));
            const auto line = onlyLine(status == 200 ? "Received response" : "Request failed.");
            ASSERT_TRUE(line);
            EXPECT_EQ(metadataValue(line->metadata, "x-transaction-id"), expectedId);
            // "x-request-id" belongs to "Received response" only, and only when the reply has it.
            EXPECT_EQ(metadataValue(line->metadata, "x-request-id"),
                      status == 200 ? c.requestId : std::nullopt);
            const auto sending = onlyLine("Sending request");
            ASSERT_TRUE(sending);
            EXPECT_EQ(metadataValue(sending->metadata, "x-transaction-id"),
                      request.value("x-transaction-id").value_or(""));
            EXPECT_FALSE(metadataValue(sending->metadata, "x-request-id"));
        }
    }
}

// Each transport error code maps one-to-one into `networkError`, and its text, even an empty one,
// becomes the line's `error` value.
TEST_F(NetworkClientTest, TransportFailuresBecomeNetworkErrors) {
    struct Case {
        URLError error;
    };
    const std::vector<Case> cases{
        {{URLErrorCode::timedOut, "Timeout was reached"}},
        {{URLErrorCode::notConnectedToInternet, ""}},
        {{URLErrorCode::cannotConnectToHost, "Couldn't connect to server"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.text());
        log->clear();
        session->setDefault(std::unexpected(c.error));
        // `SECRET` travels in the query, and the metadata check below shows it does not appear in
        // the failure line.
        const auto request = get({{"sdkKey", "SECRET"}});
        const auto result = run(client->send(request));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), ApiError::networkError(c.error.code));
        const auto line = onlyLine("Network request failed.");
        ASSERT_TRUE(line);
        EXPECT_TRUE(line->error);
        EXPECT_TRUE(line->sendRemote);
        EXPECT_EQ(line->metadata,
                  (tvm::LogMetadata{{"method", "GET"},
                                    {"url", kAddress},
                                    {"error", c.error.text()},
                                    {"x-transaction-id", request.value("x-transaction-id").value()}}));
        EXPECT_EQ(log->lines().size(), 2u);  // "Sending request" and the failure
    }
}

TEST_F(NetworkClientTest, NoLineHoldsTheQuery) {
    // Covers a success, a failing status and a transport error; each must give exactly two lines
    // with the query stripped.
    const std::vector<std::variant<FakeURLSession::Reply, URLError>> outcomes{
        FakeURLSession::Reply{200, {}, "{}"}, FakeURLSession::Reply{401, {}, ""},
        URLError{URLErrorCode::networkConnectionLost, "Recv failure"}};
    for (const auto& outcome : outcomes) {
        log->clear();
        if (const auto* r = std::get_if<FakeURLSession::Reply>(&outcome)) {
            session->setDefault(*r);
        } else {
            session->setDefault(std::unexpected(std::get<URLError>(outcome)));
        }
        (void)run(client->send(get({{"sdkKey", "SECRET"}, {"projectId", "p1"}})));
        const auto lines = log->lines();
        ASSERT_EQ(lines.size(), 2u);
        for (const auto& line : lines) {
            SCOPED_TRACE(line.message);
            EXPECT_EQ(metadataValue(line.metadata, "url"), kAddress);
            for (const auto& [key, value] : line.metadata)
                EXPECT_EQ(value.find("SECRET"), std::string::npos) << key;
        }
    }
}

TEST_F(NetworkClientTest, TypedSendsDecodeNonEmptyBodiesOnly) {
    // {}: success with the headers.
    reply(200, "{}", {{"x-request-id", "r-9"}});
    const auto empty = run(client->send<EmptyResponse>(get()));
    ASSERT_TRUE(empty) << empty.error().errorMessage();
    EXPECT_EQ(empty->headers.at("x-request-id"), "r-9");

    // No body: invalid response after the reply line, whatever the type.
    log->clear();
    reply(204, "");
    const auto noBody = run(client->send<EmptyResponse>(get()));
    ASSERT_FALSE(noBody);
    EXPECT_EQ(noBody.error(), ApiError::invalidResponse());
    const auto received = onlyLine("Received response");
    ASSERT_TRUE(received);
    EXPECT_EQ(metadataValue(received->metadata, "responseSize"), "0B");
    EXPECT_TRUE(codecLog->lines().empty());

    // Not JSON: decoding error with the codec's line; the raw send hands the body back unchanged.
    log->clear();
    reply(200, "<html>");
    const auto notJson = run(client->send<EmptyResponse>(get()));
    ASSERT_FALSE(notJson);
    EXPECT_EQ(notJson.error(), ApiError::decodingError());
    EXPECT_TRUE(onlyLine("Received response"));
    EXPECT_EQ(codecLog->linesWith("JSON decoding failed").size(), 1u);
    const auto raw = run(client->send(get()));
    ASSERT_TRUE(raw);
    EXPECT_EQ(text(raw->first), "<html>");

    // A failing status fails before any decoding.
    codecLog->clear();
    reply(404, "{}");
    const auto missing = run(client->send<EmptyResponse>(get()));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), ApiError::requestFailed(404));
    EXPECT_TRUE(codecLog->lines().empty());
}

TEST_F(NetworkClientTest, WithoutALoggerTheResultsAreTheSameAndNoLineIsWritten) {
    const auto silent = makeClient(false);
    struct Case {
        FakeURLSession::Answer answer;
    };
    const std::vector<Case> cases{
        {FakeURLSession::Reply{200, {}, "body"}},
        {FakeURLSession::Reply{503, {}, ""}},
        {std::unexpected(URLError{URLErrorCode::timedOut, ""})},
    };
    for (const auto& c : cases) {
        session->setDefault(c.answer);
        const auto request = get();
        const auto logged = run(client->send(request));
        // Clearing after the logged send means any line left afterwards could only come from the
        // silent client.
        log->clear();
        const auto unlogged = run(silent->send(request));
        EXPECT_EQ(logged, unlogged);
        EXPECT_TRUE(log->lines().empty());
    }
    // The silent client's factory writes nothing either.
    EXPECT_FALSE(silent->requestFactory().makeRequest("bad address", "GET", {}, {}));
    EXPECT_TRUE(log->lines().empty());
}

TEST_F(NetworkClientTest, CancellingTheCallingTaskCancelsTheFetch) {
    // Requests stay pending in the fake until `release`. Waiting for `heldCount() == 1` makes sure
    // the fetch has started before the cancel.
    session->hold();
    auto handle = concurrency::spawn(concurrency::GlobalExecutor::executor(), client->send(get()));
    ASSERT_TRUE(tvmtest::waitUntil([&] { return session->heldCount() == 1; }));
    handle.cancel();
    ASSERT_TRUE(tvmtest::waitUntil([&] { return handle.isFinished(); }));
    const auto result = handle.result();
    ASSERT_TRUE(result);
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error(), ApiError::networkError(URLErrorCode::cancelled));
    EXPECT_TRUE(onlyLine("Network request failed."));
    // Releases the fake's pending request once the cancelled task has finished.
    session->release();
}

// `load` returns every status as a success with the raw body and response, and logs only the send
// and transport failures. It hands back the URLError itself rather than an ApiError, and it never
// touches the codec.
TEST_F(NetworkClientTest, LoadsHandEveryStatusBackAndLogOnlyTheTransport) {
    struct Case {
        FakeURLSession::Answer answer;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {FakeURLSession::Reply{200, {{"X-Custom", "v"}}, "payload"}, {"Sending request"}},
        {FakeURLSession::Reply{404, {{"X-Custom", "v"}}, "gone"}, {"Sending request"}},
        {std::unexpected(URLError{URLErrorCode::timedOut, "idle"}),
         {"Sending request", "Network request failed."}},
    };
    for (const auto& c : cases) {
        log->clear();
        session->setDefault(c.answer);
        const auto result = run(client->load(get()));
        ASSERT_EQ(result.has_value(), c.answer.has_value());
        if (c.answer) {
            SCOPED_TRACE(c.answer->statusCode);
            EXPECT_EQ(result->second.statusCode(), c.answer->statusCode);
            EXPECT_EQ(text(result->first), c.answer->body);
            EXPECT_EQ(result->second.value("X-Custom"), "v");
        } else {
            EXPECT_EQ(result.error(), c.answer.error());
        }
        std::vector<std::string> messages;
        for (const auto& line : log->lines()) messages.push_back(line.message);
        EXPECT_EQ(messages, c.lines);
    }
    EXPECT_TRUE(codecLog->lines().empty());
}

// A session that throws instead of answering.
class ThrowingURLSession final : public foundation::URLSession {
public:
    // The `co_return` after the throw makes this function a coroutine, so the exception is raised
    // from the task body.
    concurrency::Task<foundation::URLSessionResult> data(URLRequest) override {
        throw std::runtime_error("session broke");
        co_return std::unexpected(URLError{});
    }
};

TEST_F(NetworkClientTest, ASessionThatThrowsFailsWithoutACodeAndWithItsLine) {
    // Built without a codec argument; the test only exercises the transport failure.
    const auto throwing = std::make_shared<NetworkClient>(std::make_shared<ThrowingURLSession>(), log);
    const auto sent = run(throwing->send(get()));
    ASSERT_FALSE(sent);
    // `send` turns the thrown exception into a network error with no code, while `load` below
    // turns it into `URLErrorCode::unknown` carrying the exception text.
    EXPECT_EQ(sent.error(), ApiError::networkError(std::nullopt));
    const auto loaded = run(throwing->load(get()));
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), (URLError{URLErrorCode::unknown, "session broke"}));
    const auto failures = log->linesWith("Network request failed.");
    ASSERT_EQ(failures.size(), 2u);
    for (const auto& line : failures) EXPECT_EQ(metadataValue(line.metadata, "error"), "session broke");
}

TEST_F(NetworkClientTest, AClientWithAnotherSessionDiffersInTheSessionAlone) {
    const auto based =
        std::make_shared<NetworkClient>(session, log, std::make_shared<const tvm::JSONCodec>(codecLog),
                                        tvm::HeaderDictionary{{"x-client-id", "tvm-sdk"}},
                                        std::vector<foundation::URLQueryItem>{{"T_BRAND_ID", "b1"}});
    const auto other = std::make_shared<FakeURLSession>();
    // `withSession`'s result is cast back to NetworkClient; a null cast fails the test. The codec
    // must be the very same object, which the address comparisons check.
    const auto derived = std::dynamic_pointer_cast<NetworkClient>(based->withSession(other));
    ASSERT_TRUE(derived);
    EXPECT_EQ(derived->session(), other);
    EXPECT_EQ(derived->logger(), log);
    EXPECT_EQ(&derived->codec(), &based->codec());
    EXPECT_EQ(derived->baseHeaders(), based->baseHeaders());
    EXPECT_EQ(derived->baseQueryParams(), based->baseQueryParams());
    const auto& factory = derived->requestFactory();
    EXPECT_EQ(factory.logger(), log);
    EXPECT_EQ(factory.jsonCodec().get(), &based->codec());
    EXPECT_EQ(factory.baseHeaders(), based->baseHeaders());
    EXPECT_EQ(factory.baseQueryParams(), based->baseQueryParams());

    // Each sends through its own session only.
    other->setDefault(FakeURLSession::Reply{200, {}, "{}"});
    session->setDefault(FakeURLSession::Reply{200, {}, "{}"});
    ASSERT_TRUE(run(derived->send(get())));
    EXPECT_EQ(other->requestCount(), 1u);
    EXPECT_EQ(session->requestCount(), 0u);
    ASSERT_TRUE(run(based->send(get())));
    EXPECT_EQ(other->requestCount(), 1u);
    EXPECT_EQ(session->requestCount(), 1u);
}

TEST(DefaultNetworkClient, UsesTheSharedSessionTheGivenLoggerAndNoBaseValues) {
    auto log = std::make_shared<tvmtest::RecordingLog>();
    // The default client's session must be the process-wide shared one, and it has no base headers
    // or query items.
    const auto client = std::dynamic_pointer_cast<NetworkClient>(tvm::makeDefaultNetworkClient(log));
    ASSERT_TRUE(client);
    EXPECT_EQ(client->session(), foundation::URLSession::shared());
    EXPECT_EQ(client->logger(), log);
    EXPECT_TRUE(client->baseHeaders().empty());
    EXPECT_TRUE(client->baseQueryParams().empty());
    const auto& factory = client->requestFactory();
    EXPECT_EQ(factory.logger(), log);
    EXPECT_EQ(factory.jsonCodec().get(), &client->codec());
    EXPECT_TRUE(factory.baseHeaders().empty());
    EXPECT_TRUE(factory.baseQueryParams().empty());
}

}  // namespace
