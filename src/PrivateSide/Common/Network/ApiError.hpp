#pragma once

#include <optional>
#include <string>

#include "platform/foundation/URLError.hpp"

namespace tvm {

/// The one error vocabulary of every API client.
class ApiError {
public:
    enum class Kind {
        requestFailed,
        networkError,
        unknownError,
        brandDcIsNotPresent,
        invalidURL,
        invalidResponse,
        encodingError,
        decodingError,
        internalInconsistency,
    };

    /// The reply's status was outside 200...299.
    static ApiError requestFailed(int statusCode);
    /// The transport failed; `code` is the URL-loading code when the failure had one.
    static ApiError networkError(std::optional<foundation::URLErrorCode> code);
    /// Any other error, carried by its description.
    static ApiError unknownError(std::string description);
    static ApiError brandDcIsNotPresent();
    static ApiError invalidURL();
    static ApiError invalidResponse();
    static ApiError encodingError();
    static ApiError decodingError();
    static ApiError internalInconsistency();

    Kind kind() const noexcept { return kind_; }
    /// Only for `requestFailed`.
    std::optional<int> statusCode() const noexcept;
    /// Only for `networkError`, and only when the failure had a code.
    std::optional<foundation::URLErrorCode> code() const noexcept;
    /// The text callers put into their own lines ("Request failed with status code 404.").
    std::string errorMessage() const;

    friend bool operator==(const ApiError&, const ApiError&) = default;

private:
    explicit ApiError(Kind kind) noexcept : kind_(kind) {}

    Kind kind_;
    int statusCode_ = 0;
    std::optional<foundation::URLErrorCode> code_;
    std::string description_;
};

}  // namespace tvm
