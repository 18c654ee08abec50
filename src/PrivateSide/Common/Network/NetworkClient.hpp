#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <utility>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Network/ApiError.hpp"
#include "PrivateSide/Common/Network/ApiResponse.hpp"
#include "PrivateSide/Common/Network/JSONCodec.hpp"
#include "PrivateSide/Common/Network/RequestFactory.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/URLQueryItem.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/foundation/URLSession.hpp"

namespace tvm {

/// A reply's body bytes and its headers.
using RawReply = std::pair<std::vector<std::uint8_t>, HeaderDictionary>;

/// The HTTP client as API clients hold it. A send keeps a reference to the client, so the client must
/// outlive the sends it runs (API clients hold it by `shared_ptr`).
class NetworkClientProtocol {
public:
    virtual ~NetworkClientProtocol();

    /// Builds the requests sent through this client.
    virtual const RequestFactory& requestFactory() const = 0;

    /// Sends `request` once and answers the body and reply, whatever the status, or the transport's error
    /// (the calling task's cancellation included). No JSON decoding: for callers that read the reply
    /// themselves.
    virtual concurrency::Task<foundation::URLSessionResult> load(foundation::URLRequest request) = 0;

    /// Sends `request` once and answers the body and headers of a reply with a status of 200...299.
    /// Fails with `networkError` on a transport failure (the calling task's cancellation included) and
    /// with `requestFailed` on any other status.
    virtual concurrency::Task<std::expected<RawReply, ApiError>> send(foundation::URLRequest request) = 0;

    /// Sends as above, then decodes the body as `T`: an empty body fails with `invalidResponse`, one that
    /// does not decode with `decodingError`.
    template <typename T>
    concurrency::Task<std::expected<ApiResponse<T>, ApiError>> send(foundation::URLRequest request);

    /// Decodes the bodies of typed sends.
    virtual const JSONCodec& codec() const = 0;

    /// A client equal to this one except that it sends through `session`.
    virtual std::shared_ptr<NetworkClientProtocol> withSession(
        std::shared_ptr<foundation::URLSession> session) const = 0;
};

template <typename T>
concurrency::Task<std::expected<ApiResponse<T>, ApiError>> NetworkClientProtocol::send(
    foundation::URLRequest request) {
    auto reply = co_await send(std::move(request));
    if (!reply) co_return std::unexpected(reply.error());
    if (reply->first.empty()) co_return std::unexpected(ApiError::invalidResponse());
    auto decoded = codec().template decodeResponse<T>(reply->first);
    if (!decoded) co_return std::unexpected(decoded.error());
    co_return ApiResponse<T>{std::move(*decoded), std::move(reply->second)};
}

/// Sends finished requests through a URL session, exactly once each, and logs every request and reply
/// (tag NETWORK; addresses are logged without their query, which may carry keys). A load writes the
/// request's line, a transport failure's and the redirects followed; a send adds the refused status's or
/// the reply's. Holds no mutable state: any number of sends may run at once.
class NetworkClient final : public NetworkClientProtocol {
public:
    /// `logger` may be null: then no line is written. `jsonCodec` null: a codec logging through
    /// `logger`. The request factory gets the same logger, codec, base items and base headers; the client
    /// itself applies none of them.
    NetworkClient(std::shared_ptr<foundation::URLSession> session,
                  std::shared_ptr<TovenmarkLogProtocol> logger,
                  std::shared_ptr<const JSONCodec> jsonCodec = nullptr, HeaderDictionary baseHeaders = {},
                  std::vector<foundation::URLQueryItem> baseQueryParams = {});

    using NetworkClientProtocol::send;

    const RequestFactory& requestFactory() const override { return requestFactory_; }
    concurrency::Task<foundation::URLSessionResult> load(foundation::URLRequest request) override;
    concurrency::Task<std::expected<RawReply, ApiError>> send(foundation::URLRequest request) override;
    const JSONCodec& codec() const override { return *jsonCodec_; }
    std::shared_ptr<NetworkClientProtocol> withSession(
        std::shared_ptr<foundation::URLSession> session) const override;

    const HeaderDictionary& baseHeaders() const noexcept { return baseHeaders_; }
    const std::vector<foundation::URLQueryItem>& baseQueryParams() const noexcept { return baseQueryParams_; }
    const std::shared_ptr<TovenmarkLogProtocol>& logger() const noexcept { return logger_; }
    const std::shared_ptr<foundation::URLSession>& session() const noexcept { return session_; }

private:
    /// A load's outcome, and whether the session threw rather than answered (it then has no error code).
    struct Transfer {
        foundation::URLSessionResult result;
        bool sessionThrew = false;
    };
    /// Await it at once: it reads the request where it is.
    concurrency::Task<Transfer> transfer(const foundation::URLRequest& request);

    HeaderDictionary baseHeaders_;
    std::vector<foundation::URLQueryItem> baseQueryParams_;
    std::shared_ptr<TovenmarkLogProtocol> logger_;
    std::shared_ptr<const JSONCodec> jsonCodec_;
    std::shared_ptr<foundation::URLSession> session_;
    RequestFactory requestFactory_;
};

/// The client every API client starts from: `logger`, one new `JSONCodec` on it, the shared URL session,
/// no base headers and no base query items.
std::shared_ptr<NetworkClientProtocol> makeDefaultNetworkClient(std::shared_ptr<TovenmarkLogProtocol> logger);

}  // namespace tvm
