/*
 * Tests RequestFactory, which turns an address, a method, query items, headers and an optional
 * encodable body into either a URLRequest or an ApiError. The fixture gives the factory and its
 * JSONCodec the same RecordingLog, so each test can check the result and also the exact lines that
 * a failure wrote. Per-call query items come before the factory's base items, and caller headers
 * replace base headers whatever their case. The address is checked before any body is encoded. A
 * bad address gives invalidURL with one remote network line, a body that fails to encode gives the
 * codec's encodingError, and an unsendable header or method gives unknownError.
 */
#include "PrivateSide/Common/Network/RequestFactory.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Common/Network/PathSegment.hpp"
#include "platform/foundation/UUID.hpp"
#include "support/NetworkTestSupport.hpp"

using foundation::URLQueryItem;
using foundation::URLRequest;
using nettest::metadataValue;
using tvm::ApiError;
using tvm::HeaderDictionary;
using tvm::JSONCodec;
using tvm::RequestFactory;

namespace {

// The number is a double so that a NaN can make encoding fail.
struct Body {
    std::string path{};
    double number = 1;
};

// Writes both fields as one JSON object; take() is called on an rvalue, so the writer is used up.
nlohmann::json toJson(const Body& body) {
    tvm::JsonObjectWriter object;
    object.add("path", body.path);
    object.add("number", body.number);
    return std::move(object).take();
}

class RequestFactoryTest : public ::testing::Test {
protected:
    // Builds a fresh factory on each call. With withLogger false it passes a null logger, so
    // failure paths can be checked for silence while the codec still writes to the shared log.
    RequestFactory factory(std::vector<URLQueryItem> baseItems = {}, HeaderDictionary baseHeaders = {},
                           bool withLogger = true) const {
        return RequestFactory(withLogger ? log : nullptr, codec, std::move(baseItems),
                              std::move(baseHeaders));
    }

    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    // The codec holds the same log as the factory, so codec failures land among the same recorded
    // lines.
    std::shared_ptr<const JSONCodec> codec = std::make_shared<const JSONCodec>(log);
};

TEST_F(RequestFactoryTest, AddressAndQueryItems) {
    struct Case {
        std::string address;
        std::vector<URLQueryItem> items;
        std::vector<URLQueryItem> baseItems;
        std::optional<std::string> expected;  // none: invalid
        std::string loggedURL{};              // the "url" of the "Invalid URL." line
    };
    // Per-call items come first and base items after, so the second case gives a=1&b=2&k=v. Values
    // are percent-encoded, including &, =, + and space. A nullopt value gives a bare name and an
    // empty value gives name=. The failing addresses are: empty, a space in the path, a port above
    // 65535, an unclosed IPv6 bracket and a space in the host. In the last case the logged url has
    // lost its query.
    const std::vector<Case> cases{
        {"https://h.example/p", {}, {}, "https://h.example/p"},
        {"https://h.example/p", {{"a", "1"}, {"b", "2"}}, {{"k", "v"}}, "https://h.example/p?a=1&b=2&k=v"},
        {"https://h.example/p", {}, {{"k", "v"}, {"j", "w"}}, "https://h.example/p?k=v&j=w"},
        {"https://h.example/p",
         {{"sdkKey", "a&b=c+d #e"}},
         {},
         "https://h.example/p?sdkKey=a%26b%3Dc%2Bd%20%23e"},
        {"https://h.example/p",
         {{"flag", std::nullopt}, {"empty", ""}},
         {},
         "https://h.example/p?flag&empty="},
        {"http://127.0.0.1:8080/a/b", {{"x", "1"}}, {}, "http://127.0.0.1:8080/a/b?x=1"},
        {"", {}, {}, std::nullopt, ""},
        {"https://h.example/a path", {{"a", "1"}}, {}, std::nullopt, "https://h.example/a path"},
        {"http://h.example:99999/p", {}, {}, std::nullopt, "http://h.example:99999/p"},
        {"http://[::1/p", {}, {}, std::nullopt, "http://[::1/p"},
        {"https://h example/p?sdkKey=secret", {}, {}, std::nullopt, "https://h example/p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // Cleared for each case so the line-count checks cover only this request.
        log->clear();
        const auto request = factory(c.baseItems).makeRequest(c.address, "GET", c.items, {});
        if (c.expected) {
            ASSERT_TRUE(request) << request.error().errorMessage();
            ASSERT_TRUE(request->url());
            EXPECT_EQ(request->url()->absoluteString(), *c.expected);
            // A request that succeeds writes nothing to the log.
            EXPECT_TRUE(log->lines().empty());
        } else {
            ASSERT_FALSE(request);
            EXPECT_EQ(request.error(), ApiError::invalidURL());
            const auto lines = log->lines();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].message, "Invalid URL.");
            EXPECT_TRUE(lines[0].error);
            EXPECT_TRUE(lines[0].sendRemote);
            EXPECT_EQ(lines[0].tag, tvm::LogTag::network);
            // The metadata holds only the url key.
            EXPECT_EQ(lines[0].metadata, (tvm::LogMetadata{{"url", c.loggedURL}}));

            // Without a logger: the same failure, no line.
            log->clear();
            const auto silent = factory(c.baseItems, {}, false).makeRequest(c.address, "GET", c.items, {});
            ASSERT_FALSE(silent);
            EXPECT_EQ(silent.error(), ApiError::invalidURL());
            EXPECT_TRUE(log->lines().empty());
        }
    }
}

// Base names are lower case while the caller sends X-Shared in mixed case. Four fields
// (x-client-id, x-shared, x-transaction-id, x-own) show that names match regardless of case and
// that the caller's value wins. Both sides pass x-transaction-id, yet the checks below expect a
// generated UUID.
TEST_F(RequestFactoryTest, ConventionsAndHeaderOverlay) {
    const auto f =
        factory({}, {{"x-client-id", "tvm-sdk"}, {"x-shared", "base"}, {"x-transaction-id", "base-id"}});
    const auto request =
        f.makeRequest("https://h.example/p", "POST", {},
                      {{"X-Shared", "caller"}, {"x-transaction-id", "caller-id"}, {"x-own", "1"}});
    ASSERT_TRUE(request);
    EXPECT_EQ(request->httpMethod(), "POST");
    // The default timeout is 60 seconds, the cache policy is the protocol's, and there is no body
    // when none is passed.
    EXPECT_EQ(request->timeoutInterval(), std::chrono::seconds(60));
    EXPECT_EQ(request->cachePolicy(), URLRequest::CachePolicy::useProtocolCachePolicy);
    EXPECT_FALSE(request->httpBody());
    EXPECT_EQ(request->allHTTPHeaderFields().size(), 4u);
    EXPECT_EQ(request->value("x-client-id"), "tvm-sdk");
    EXPECT_EQ(request->value("x-shared"), "caller");
    EXPECT_EQ(request->value("x-own"), "1");

    const auto id = request->value("x-transaction-id").value_or("");
    const auto parsed = foundation::UUID::fromString(id);
    ASSERT_TRUE(parsed) << id;
    EXPECT_EQ(parsed->uuidString(), id);  // canonical upper-case form
    // 32 hex digits plus four hyphens.
    EXPECT_EQ(id.size(), 36u);

    // Every request gets an id of its own.
    const auto next = f.makeRequest("https://h.example/p", "GET", {}, {});
    ASSERT_TRUE(next);
    EXPECT_NE(next->value("x-transaction-id"), request->value("x-transaction-id"));
    EXPECT_EQ(next->httpMethod(), "GET");
}

TEST_F(RequestFactoryTest, JsonBodySetsBytesAndContentType) {
    const Body body{"a/b", 2.5};
    const auto request =
        factory().makeRequest("https://h.example/p", "POST", {}, {{"content-type", "text/plain"}}, body);
    ASSERT_TRUE(request) << request.error().errorMessage();
    // The expected bytes come from the same codec, so the test does not depend on exact JSON
    // formatting.
    const auto expected = codec->encodeBody(body);
    ASSERT_TRUE(expected);
    EXPECT_EQ(request->httpBody(), *expected);
    EXPECT_EQ(request->value("Content-Type"), "application/json; charset=UTF-8");
    // The two fields are the generated x-transaction-id and Content-Type.
    EXPECT_EQ(request->allHTTPHeaderFields().size(), 2u);  // the caller's spelling is replaced, not doubled
    EXPECT_TRUE(log->lines().empty());
}

TEST_F(RequestFactoryTest, BodyAndAddressFailuresBuildNothing) {
    // A body that cannot be encoded: the codec's error and line.
    const auto unencodable = factory().makeRequest("https://h.example/p", "POST", {}, {},
                                                   Body{"x", std::numeric_limits<double>::quiet_NaN()});
    ASSERT_FALSE(unencodable);
    EXPECT_EQ(unencodable.error(), ApiError::encodingError());
    EXPECT_EQ(log->linesWith("JSON encoding failed").size(), 1u);
    // Exactly one line, so the factory adds nothing on top of the codec's own line.
    EXPECT_EQ(log->lines().size(), 1u);

    // A bad address fails before the body is looked at.
    log->clear();
    // This body would also fail to encode. The single Invalid URL line and the invalidURL error
    // show that encoding never ran.
    const auto badAddress = factory().makeRequest("bad address", "POST", {}, {},
                                                  Body{"x", std::numeric_limits<double>::quiet_NaN()});
    ASSERT_FALSE(badAddress);
    EXPECT_EQ(badAddress.error(), ApiError::invalidURL());
    EXPECT_EQ(log->linesWith("Invalid URL.").size(), 1u);
    EXPECT_EQ(log->lines().size(), 1u);
}

TEST_F(RequestFactoryTest, HeadersAndMethodsThatCannotBeSentAreRefused) {
    struct Case {
        std::string name;
        std::string method;
        HeaderDictionary baseHeaders;
        HeaderDictionary headers;
    };
    // A CR or LF in either a caller or a base value, or a space in a header name or in the method,
    // is refused. These fail with unknownError although the address is valid.
    const std::vector<Case> cases{
        {"line break in a caller value", "GET", {}, {{"x-id", "a\r\nInjected: 1"}}},
        {"line break in a base value", "GET", {{"x-id", "a\nb"}}, {}},
        {"name that is no token", "GET", {}, {{"bad name", "v"}}},
        {"method that is no token", "GE T", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto request =
            factory({}, c.baseHeaders).makeRequest("https://h.example/p", c.method, {}, c.headers);
        ASSERT_FALSE(request);
        EXPECT_EQ(request.error().kind(), ApiError::Kind::unknownError);
    }
}

}  // namespace

// isSafePathSegment refuses separators, query and fragment marks, the dot segments . and .. (also
// when percent-encoded), and empty text. A dot inside a name, or three dots, passes. refuseAddress
// gives invalidURL and logs the address with its query removed, as makeRequest does.
TEST_F(RequestFactoryTest, IdsThatCouldSteerAPathAreRefusedWithTheInvalidAddressLine) {
    for (const char* unsafe : {"a/b", "..", ".", "a?b", "a#b", "%2e%2e", "/", ""})
        EXPECT_FALSE(tvm::isSafePathSegment(unsafe)) << unsafe;
    for (const char* safe : {"SI_123", "a.b", "...", "Brand-1"})
        EXPECT_TRUE(tvm::isSafePathSegment(safe)) << safe;

    const auto refused = factory().refuseAddress("https://h.example/project/a/b?sdkKey=secret");
    EXPECT_EQ(refused.error(), ApiError::invalidURL());
    const auto lines = log->linesWith("Invalid URL.");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(metadataValue(lines[0].metadata, "url"), "https://h.example/project/a/b");
    EXPECT_TRUE(lines[0].sendRemote);
}
