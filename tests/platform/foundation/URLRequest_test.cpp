/*
 * Checks the defaults of a request, the rules for header names, values and methods, and how
 * responses and error codes are read. Header lookups ignore case in both requests and responses. A
 * request keeps the name spelling of its first set, and a response keeps the spelling it received
 * first. Setters that could break an HTTP message return false and leave the request unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/HTTPURLResponse.hpp"
#include "platform/foundation/URLError.hpp"
#include "platform/foundation/URLRequest.hpp"

using foundation::HTTPURLResponse;
using foundation::URL;
using foundation::URLError;
using foundation::URLErrorCode;
using foundation::URLRequest;

// A new request uses GET, a 60-second timeout, the protocol cache policy, no body and no headers.
TEST(URLRequest, DefaultsAreThePlatformOnes) {
    URLRequest request(*URL::make("https://h.example/x"));
    EXPECT_EQ(request.httpMethod(), "GET");
    EXPECT_EQ(request.timeoutInterval(), std::chrono::seconds(60));
    EXPECT_EQ(request.cachePolicy(), URLRequest::CachePolicy::useProtocolCachePolicy);
    EXPECT_FALSE(request.httpBody().has_value());
    EXPECT_TRUE(request.allHTTPHeaderFields().empty());
}

TEST(URLRequest, HeaderNamesIgnoreCaseAndASecondSetReplacesTheFirst) {
    URLRequest request;
    ASSERT_TRUE(request.setValue("one", "X-Client-Id"));
    ASSERT_TRUE(request.setValue("application/json", "Content-Type"));
    // The second set replaces the value but keeps the first spelling of the name, X-Client-Id.
    ASSERT_TRUE(request.setValue("two", "x-client-ID"));
    const foundation::HTTPHeaderFields expected = {{"X-Client-Id", "two"},
                                                   {"Content-Type", "application/json"}};
    EXPECT_EQ(request.allHTTPHeaderFields(), expected);
    EXPECT_EQ(request.value("X-CLIENT-ID"), "two");

    // addValue joins values with a comma and a space instead of replacing them.
    ASSERT_TRUE(request.addValue("gzip", "accept-encoding"));
    ASSERT_TRUE(request.addValue("br", "Accept-Encoding"));
    EXPECT_EQ(request.value("Accept-Encoding"), "gzip, br");

    // Setting nullopt removes the field. Two fields are left: X-Client-Id and Accept-Encoding.
    ASSERT_TRUE(request.setValue(std::nullopt, "CONTENT-TYPE"));
    EXPECT_EQ(request.value("Content-Type"), std::nullopt);
    EXPECT_EQ(request.allHTTPHeaderFields().size(), 2u);

    // An empty value is kept as a field, unlike nullopt.
    ASSERT_TRUE(request.setValue("", "X-Empty"));
    EXPECT_EQ(request.value("x-empty"), "");
}

// A CR, LF or NUL in a value could end the header line early, and a name with a space, a colon,
// non-ASCII bytes or no characters is not a token. setValue and addValue both refuse each of
// these.
TEST(URLRequest, RefusesHeadersAndMethodsThatCouldBreakTheMessage) {
    URLRequest request;
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"X-Ok", "a\r\nX-Injected: 1"},
        {"X-Ok", "a\nb"},
        {"X-Ok", std::string("a\0b", 3)},
        {"Bad Name", "v"},
        {"Bad:Name", "v"},
        {"", "v"},
        {"X-\xc3\xa9", "v"},
    };
    for (const auto& [name, value] : refused) {
        EXPECT_FALSE(request.setValue(value, name)) << name;
        EXPECT_FALSE(request.addValue(value, name)) << name;
    }
    EXPECT_TRUE(request.allHTTPHeaderFields().empty());

    // A method must be a non-empty token without spaces or line breaks, and a refused method
    // leaves GET in place.
    EXPECT_FALSE(request.setHTTPMethod("GE T"));
    EXPECT_FALSE(request.setHTTPMethod("POST\r\n"));
    EXPECT_FALSE(request.setHTTPMethod(""));
    EXPECT_EQ(request.httpMethod(), "GET");
    EXPECT_TRUE(request.setHTTPMethod("POST"));
    EXPECT_EQ(request.httpMethod(), "POST");
}

TEST(HTTPURLResponse, KeepsNamesAsSentAndJoinsRepeatedFields) {
    // Repeated fields whose names differ only in case are joined with a comma and a space under
    // the first spelling received.
    HTTPURLResponse response(
        *URL::make("https://h.example/"), 201,
        {{"X-Request-Id", "r1"}, {"Set-Cookie", "a=1"}, {"set-cookie", "b=2"}, {"ETag", "\"e\""}});
    EXPECT_EQ(response.statusCode(), 201);
    const std::map<std::string, std::string> expected = {
        {"X-Request-Id", "r1"}, {"Set-Cookie", "a=1, b=2"}, {"ETag", "\"e\""}};
    EXPECT_EQ(response.allHeaderFields(), expected);
    EXPECT_EQ(response.value("x-request-id"), "r1");
    EXPECT_EQ(response.value("x-missing"), std::nullopt);
}

// Codes and raw values map one to one in both directions, and a raw value not in the table maps to
// no code. text() gives the name, the raw value, a description and the detail in brackets.
TEST(URLError, CodesCarryThePlatformRawValues) {
    const std::vector<std::pair<URLErrorCode, int>> table = {
        {URLErrorCode::cancelled, -999},
        {URLErrorCode::badURL, -1000},
        {URLErrorCode::timedOut, -1001},
        {URLErrorCode::unsupportedURL, -1002},
        {URLErrorCode::cannotFindHost, -1003},
        {URLErrorCode::cannotConnectToHost, -1004},
        {URLErrorCode::networkConnectionLost, -1005},
        {URLErrorCode::httpTooManyRedirects, -1007},
        {URLErrorCode::notConnectedToInternet, -1009},
        {URLErrorCode::secureConnectionFailed, -1200},
        {URLErrorCode::serverCertificateUntrusted, -1202},
        {URLErrorCode::unknown, -1},
    };
    for (const auto& [code, raw] : table) {
        EXPECT_EQ(foundation::toRaw(code), raw);
        EXPECT_EQ(foundation::urlErrorCodeFromRaw(raw), code);
    }
    EXPECT_EQ(foundation::urlErrorCodeFromRaw(-12345), std::nullopt);
    EXPECT_EQ((URLError{URLErrorCode::timedOut, "Timeout was reached"}).text(),
              "timedOut (-1001): The request timed out. [Timeout was reached]");
}
