#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Network/ApiError.hpp"
#include "PrivateSide/Common/Network/ApiResponse.hpp"
#include "PrivateSide/Common/Network/JSONCodec.hpp"
#include "platform/foundation/URLQueryItem.hpp"
#include "platform/foundation/URLRequest.hpp"

namespace tvm {

/// Builds every request the framework sends, with the conventions all of them carry: a 60-second
/// timeout, the protocol's default cache policy, a fresh upper-case "x-transaction-id" and, with a JSON
/// body, "Content-Type: application/json; charset=UTF-8". Immutable; safe to use from any thread.
class RequestFactory {
public:
    static constexpr std::string_view jsonContentType = "application/json; charset=UTF-8";
    static constexpr std::string_view transactionIdHeader = "x-transaction-id";

    /// `logger` may be null: then the factory writes no line. `codec` must not be null.
    RequestFactory(std::shared_ptr<TovenmarkLogProtocol> logger, std::shared_ptr<const JSONCodec> codec,
                   std::vector<foundation::URLQueryItem> baseQueryParams, HeaderDictionary baseHeaders);

    /// A request for `urlString` (a base address followed by a path, no query) with the caller's query
    /// items followed by the base items (no "?" when there are none), the base headers overlaid with the
    /// caller's, and no body. Fails with `invalidURL` (after the line "Invalid URL.") when the address
    /// does not form a URL, and with `unknownError` when a method or header could not be sent as given
    /// (a name that is no HTTP token, a value with a line break).
    std::expected<foundation::URLRequest, ApiError> makeRequest(
        std::string_view urlString, std::string_view method,
        const std::vector<foundation::URLQueryItem>& queryItems, const HeaderDictionary& headers) const;

    /// As above, with `jsonBody` encoded by the codec as the body; fails with the codec's
    /// `encodingError` when it cannot be encoded.
    template <typename Body>
    std::expected<foundation::URLRequest, ApiError> makeRequest(
        std::string_view urlString, std::string_view method,
        const std::vector<foundation::URLQueryItem>& queryItems, const HeaderDictionary& headers,
        const Body& jsonBody) const {
        auto request = makeRequest(urlString, method, queryItems, headers);
        if (!request) return request;
        auto body = jsonCodec_->encodeBody(jsonBody);
        if (!body) return std::unexpected(body.error());
        setJsonBody(*request, std::move(*body));
        return request;
    }

    /// Refuses `urlString` as an address that does not form a URL: the line "Invalid URL." (without any
    /// query) and `invalidURL`. For callers that find an address unsafe before building a request.
    std::unexpected<ApiError> refuseAddress(std::string_view urlString) const;

    const std::shared_ptr<TovenmarkLogProtocol>& logger() const noexcept { return logger_; }
    const std::shared_ptr<const JSONCodec>& jsonCodec() const noexcept { return jsonCodec_; }
    const std::vector<foundation::URLQueryItem>& baseQueryParams() const noexcept { return baseQueryParams_; }
    const HeaderDictionary& baseHeaders() const noexcept { return baseHeaders_; }

private:
    static void setJsonBody(foundation::URLRequest& request, std::vector<std::uint8_t> body);

    std::shared_ptr<TovenmarkLogProtocol> logger_;
    std::shared_ptr<const JSONCodec> jsonCodec_;
    std::vector<foundation::URLQueryItem> baseQueryParams_;
    HeaderDictionary baseHeaders_;
};

}  // namespace tvm
