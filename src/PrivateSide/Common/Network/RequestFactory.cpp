/*
 * Builds each outgoing request: makeRequest parses the address with the caller's and base query
 * items, sets the method, then writes base, caller and transaction-id headers, stopping at the
 * first step the request refuses. The template overload adds a codec-encoded body through
 * setJsonBody afterwards, and refuseAddress is the only failure that writes a log line.
 */
#include "PrivateSide/Common/Network/RequestFactory.hpp"

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/foundation/URLComponents.hpp"
#include "platform/foundation/UUID.hpp"

namespace tvm {
namespace {

constexpr std::chrono::seconds kTimeoutInterval{60};

}  // namespace

RequestFactory::RequestFactory(std::shared_ptr<TovenmarkLogProtocol> logger,
                               std::shared_ptr<const JSONCodec> codec,
                               std::vector<foundation::URLQueryItem> baseQueryParams,
                               HeaderDictionary baseHeaders)
    : logger_(std::move(logger)),
      jsonCodec_(std::move(codec)),
      baseQueryParams_(std::move(baseQueryParams)),
      baseHeaders_(std::move(baseHeaders)) {}

std::expected<foundation::URLRequest, ApiError> RequestFactory::makeRequest(
    std::string_view urlString, std::string_view method,
    const std::vector<foundation::URLQueryItem>& queryItems, const HeaderDictionary& headers) const {
    std::vector<foundation::URLQueryItem> items;
    // Caller items come first and base items after, and both are kept even when names repeat:
    // caller {page=2} and base {T_CLIENT_TYPE=x} give the query page=2&T_CLIENT_TYPE=x.
    items.reserve(queryItems.size() + baseQueryParams_.size());
    items.insert(items.end(), queryItems.begin(), queryItems.end());
    items.insert(items.end(), baseQueryParams_.begin(), baseQueryParams_.end());

    auto url = foundation::URLComponents::make(urlString, items);
    if (!url) return refuseAddress(urlString);

    foundation::URLRequest request(
        std::move(*url), foundation::URLRequest::CachePolicy::useProtocolCachePolicy, kTimeoutInterval);
    if (!request.setHTTPMethod(std::string(method))) {
        return std::unexpected(ApiError::unknownError("the method is not an HTTP token"));
    }

    // HTTP header names ignore case: a caller's "X-Client-Id" replaces a base "x-client-id", and no
    // spelling of the transaction id survives the fresh one.
    foundation::HTTPHeaderFields fields;
    // Each put drops every earlier field whose name is equal ignoring case and then appends the
    // new one, so the last spelling and value win: base x-client-id: a, then caller X-Client-Id:
    // b, leave only X-Client-Id: b.
    auto put = [&fields](std::string_view name, std::string_view value) {
        std::erase_if(fields,
                      [name](const auto& field) { return foundation::headerNamesEqual(field.first, name); });
        fields.emplace_back(std::string(name), std::string(value));
    };
    for (const auto& [name, value] : baseHeaders_) put(name, value);
    for (const auto& [name, value] : headers) put(name, value);
    put(transactionIdHeader, foundation::UUID().uuidString());
    // The first field that setValue refuses fails the whole call, and the partly built request is
    // discarded.
    for (const auto& [name, value] : fields) {
        if (!request.setValue(value, name)) {
            return std::unexpected(
                ApiError::unknownError("the header field \"" + name + "\" cannot be sent"));
        }
    }
    return request;
}

void RequestFactory::setJsonBody(foundation::URLRequest& request, std::vector<std::uint8_t> body) {
    request.setHTTPBody(std::move(body));
    request.setValue(jsonContentType, "Content-Type");
}

std::unexpected<ApiError> RequestFactory::refuseAddress(std::string_view urlString) const {
    // With no logger the address is refused silently. For an address without '?', find yields npos
    // and substr keeps the whole string.
    if (logger_) {
        // Addresses are given without a query; should one slip in, it stays out of the line.
        logger_->logError(LogTag::network, "Invalid URL.",
                          {{"url", std::string(urlString.substr(0, urlString.find('?')))}}, true);
    }
    return std::unexpected(ApiError::invalidURL());
}

}  // namespace tvm
