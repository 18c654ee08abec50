/*
 * Checks the ApiError factory functions: each builds an error whose kind, message and payload fit
 * the factory, with a status code only for requestFailed and a URL error code only for
 * networkError. Equality compares both kind and payload.
 */
#include "PrivateSide/Common/Network/ApiError.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using foundation::URLErrorCode;
using tvm::ApiError;

TEST(ApiError, EveryKindHasItsMessageAndOnlyItsOwnPayload) {
    struct Case {
        ApiError error;
        ApiError::Kind kind;
        std::string message;
        std::optional<int> statusCode;
        std::optional<URLErrorCode> code;
    };
    // Negative status codes are formatted as given, and networkError without a code uses the short
    // message without a parenthesised number.
    const std::vector<Case> cases{
        {ApiError::requestFailed(500),
         ApiError::Kind::requestFailed,
         "Request failed with status code 500.",
         500,
         {}},
        {ApiError::requestFailed(-3),
         ApiError::Kind::requestFailed,
         "Request failed with status code -3.",
         -3,
         {}},
        {ApiError::networkError(std::nullopt), ApiError::Kind::networkError, "Network error.", {}, {}},
        {ApiError::networkError(URLErrorCode::notConnectedToInternet),
         ApiError::Kind::networkError,
         "Network error (code -1009).",
         {},
         URLErrorCode::notConnectedToInternet},
        {ApiError::networkError(URLErrorCode::cancelled),
         ApiError::Kind::networkError,
         "Network error (code -999).",
         {},
         URLErrorCode::cancelled},
        {ApiError::unknownError("disk on fire"), ApiError::Kind::unknownError, "disk on fire", {}, {}},
        {ApiError::brandDcIsNotPresent(),
         ApiError::Kind::brandDcIsNotPresent,
         "Brand DC is not present.",
         {},
         {}},
        {ApiError::invalidURL(), ApiError::Kind::invalidURL, "Invalid url.", {}, {}},
        {ApiError::invalidResponse(), ApiError::Kind::invalidResponse, "Invalid response.", {}, {}},
        {ApiError::encodingError(), ApiError::Kind::encodingError, "Encoding error.", {}, {}},
        {ApiError::decodingError(), ApiError::Kind::decodingError, "Decoding error.", {}, {}},
        {ApiError::internalInconsistency(),
         ApiError::Kind::internalInconsistency,
         "Internal inconsistency",
         {},
         {}},
    };
    // An empty optional in a case means the accessor must give no value for that kind, so no kind
    // carries another kind's payload.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(c.error.kind(), c.kind);
        EXPECT_EQ(c.error.errorMessage(), c.message);
        EXPECT_EQ(c.error.statusCode(), c.statusCode);
        EXPECT_EQ(c.error.code(), c.code);
    }
}

// Same kind with different payloads is unequal, including a code against no code, and different
// kinds are unequal even without payloads.
TEST(ApiError, EqualityComparesKindAndPayload) {
    EXPECT_EQ(ApiError::requestFailed(404), ApiError::requestFailed(404));
    EXPECT_NE(ApiError::requestFailed(404), ApiError::requestFailed(500));
    EXPECT_EQ(ApiError::networkError(URLErrorCode::timedOut), ApiError::networkError(URLErrorCode::timedOut));
    EXPECT_NE(ApiError::networkError(URLErrorCode::timedOut), ApiError::networkError(std::nullopt));
    EXPECT_NE(ApiError::unknownError("a"), ApiError::unknownError("b"));
    EXPECT_NE(ApiError::decodingError(), ApiError::encodingError());
}
