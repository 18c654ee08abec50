/*
 * Makes ApiError values through one factory per kind, and each factory sets only the payload field
 * that its kind uses. statusCode and code return their field only when the kind matches, so other
 * kinds report none instead of their default field values. Because unused fields keep their
 * defaults, two errors of the same kind and payload compare equal. errorMessage turns each kind
 * into the text that callers put into their own lines.
 */
#include "PrivateSide/Common/Network/ApiError.hpp"

#include <utility>

namespace tvm {

ApiError ApiError::requestFailed(int statusCode) {
    ApiError error(Kind::requestFailed);
    error.statusCode_ = statusCode;
    return error;
}

ApiError ApiError::networkError(std::optional<foundation::URLErrorCode> code) {
    ApiError error(Kind::networkError);
    error.code_ = code;
    return error;
}

ApiError ApiError::unknownError(std::string description) {
    ApiError error(Kind::unknownError);
    error.description_ = std::move(description);
    return error;
}

ApiError ApiError::brandDcIsNotPresent() {
    return ApiError(Kind::brandDcIsNotPresent);
}

ApiError ApiError::invalidURL() {
    return ApiError(Kind::invalidURL);
}

ApiError ApiError::invalidResponse() {
    return ApiError(Kind::invalidResponse);
}

ApiError ApiError::encodingError() {
    return ApiError(Kind::encodingError);
}

ApiError ApiError::decodingError() {
    return ApiError(Kind::decodingError);
}

ApiError ApiError::internalInconsistency() {
    return ApiError(Kind::internalInconsistency);
}

std::optional<int> ApiError::statusCode() const noexcept {
    // Other kinds keep statusCode_ at 0, and returning that would report a status that no reply
    // ever had.
    if (kind_ != Kind::requestFailed) return std::nullopt;
    return statusCode_;
}

std::optional<foundation::URLErrorCode> ApiError::code() const noexcept {
    if (kind_ != Kind::networkError) return std::nullopt;
    return code_;
}

std::string ApiError::errorMessage() const {
    switch (kind_) {
        case Kind::requestFailed:
            // For example, requestFailed(404) gives "Request failed with status code 404.".
            return "Request failed with status code " + std::to_string(statusCode_) + ".";
        case Kind::networkError:
            if (!code_) return "Network error.";
            // The code is printed as its raw integer from foundation::toRaw.
            return "Network error (code " + std::to_string(foundation::toRaw(*code_)) + ").";
        case Kind::unknownError:
            return description_;
        case Kind::brandDcIsNotPresent:
            return "Brand DC is not present.";
        case Kind::invalidURL:
            return "Invalid url.";
        case Kind::invalidResponse:
            return "Invalid response.";
        case Kind::encodingError:
            return "Encoding error.";
        case Kind::decodingError:
            return "Decoding error.";
        case Kind::internalInconsistency:
            return "Internal inconsistency";
    }
    // Reached only when kind_ holds a value outside the enumerators, and then the text is empty.
    return {};
}

}  // namespace tvm
