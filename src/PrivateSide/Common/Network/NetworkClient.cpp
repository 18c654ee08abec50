/*
 * Sends requests through a URL session and logs them under the network tag, all through transfer.
 * Transfer logs the outgoing request, awaits the session, turns a thrown exception into an unknown
 * URL error, and logs any failure and each redirect followed. load hands transfer's result back as
 * it is. send also refuses statuses outside 200...299, maps transport failures to networkError,
 * and otherwise returns the body and headers. Transaction and request ids are copied into log
 * lines so that a request and its reply can be matched.
 */
#include "PrivateSide/Common/Network/NetworkClient.hpp"

#include <exception>
#include <optional>
#include <string>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"

namespace tvm {
namespace {

// This name is looked up both in the request's headers and in the reply's.
constexpr std::string_view kTransactionId = "x-transaction-id";
constexpr std::string_view kRequestId = "x-request-id";

// The address as it may be logged: everything before the query, which can carry the SDK key.
std::string loggableURL(const foundation::URLRequest& request) {
    if (!request.url()) return "<unknown>";
    const std::string& text = request.url()->absoluteString();
    return text.substr(0, text.find('?'));
}

std::string byteCount(std::size_t count) {
    // For example, 1024 gives "1024B".
    return std::to_string(count) + "B";
}

std::string requestTransactionId(const foundation::URLRequest& request) {
    // Empty when the request carries no transaction id.
    return request.value(kTransactionId).value_or(std::string());
}

// A reply line names the reply's transaction id when the server sent one, else the request's.
std::string replyTransactionId(const HeaderDictionary& headers, const foundation::URLRequest& request) {
    if (const auto found = headers.find(std::string(kTransactionId)); found != headers.end())
        return found->second;
    return requestTransactionId(request);
}

}  // namespace

NetworkClientProtocol::~NetworkClientProtocol() = default;

// Members are initialised in declaration order, so jsonCodec_'s default already sees logger_.
// requestFactory_, declared last, receives the members after they were moved in rather than the
// moved-from parameters.
NetworkClient::NetworkClient(std::shared_ptr<foundation::URLSession> session,
                             std::shared_ptr<TovenmarkLogProtocol> logger,
                             std::shared_ptr<const JSONCodec> jsonCodec, HeaderDictionary baseHeaders,
                             std::vector<foundation::URLQueryItem> baseQueryParams)
    : baseHeaders_(std::move(baseHeaders)),
      baseQueryParams_(std::move(baseQueryParams)),
      logger_(std::move(logger)),
      jsonCodec_(jsonCodec ? std::move(jsonCodec) : std::make_shared<const JSONCodec>(logger_)),
      session_(std::move(session)),
      requestFactory_(logger_, jsonCodec_, baseQueryParams_, baseHeaders_) {}

std::shared_ptr<NetworkClientProtocol> NetworkClient::withSession(
    std::shared_ptr<foundation::URLSession> session) const {
    // The copy shares the logger and codec pointers and copies the base items and the factory;
    // only the session is replaced.
    auto client = std::make_shared<NetworkClient>(*this);
    client->session_ = std::move(session);
    return client;
}

concurrency::Task<NetworkClient::Transfer> NetworkClient::transfer(const foundation::URLRequest& request) {
    // Checked once and reused for the redirect lines after the await.
    const bool infoEnabled = logger_ && logger_->isInfoEnabled(LogTag::network);
    if (infoEnabled) {
        LogMetadata metadata{{"method", request.httpMethod()},
                             {"url", loggableURL(request)},
                             {std::string(kTransactionId), requestTransactionId(request)}};
        if (auto contentType = request.value("Content-Type"))
            metadata.emplace_back("contentType", *contentType);
        if (const auto& body = request.httpBody()) metadata.emplace_back("bodySize", byteCount(body->size()));
        logger_->logInfo(LogTag::network, "Sending request", metadata);
    }

    std::optional<foundation::URLSessionResult> fetched;
    std::string thrown;
    // Exceptions from the session are caught and kept as text, so a throwing session ends as a
    // failed transfer instead of escaping load or send.
    try {
        auto result = co_await session_->data(request);
        fetched.emplace(std::move(result));
    } catch (const std::exception& error) {
        thrown = error.what();
    } catch (...) {
        thrown = "an unknown failure";
    }
    // Failed either when the session threw (nothing fetched) or when it answered with an error.
    if (!fetched || !*fetched) {
        if (logger_) {
            logger_->logError(LogTag::network, "Network request failed.",
                              {{"method", request.httpMethod()},
                               {"url", loggableURL(request)},
                               {"error", fetched ? fetched->error().text() : thrown},
                               {std::string(kTransactionId), requestTransactionId(request)}},
                              true);
        }
        // The session's own error passes through with its URL error code.
        if (fetched) co_return Transfer{std::move(*fetched)};
        // A throw has no code of its own, so it becomes an unknown URL error carrying the
        // exception's text, flagged so send can leave the code out.
        co_return Transfer{std::unexpected(foundation::URLError{foundation::URLErrorCode::unknown, thrown}),
                           true};
    }

    if (infoEnabled) {
        // Only the host: the target's path and query may carry what the request's did.
        for (const auto& target : (*fetched)->second.redirects()) {
            logger_->logInfo(LogTag::network, "Followed redirect",
                             {{"url", loggableURL(request)}, {"host", target.host().value_or("<unknown>")}});
        }
    }
    co_return Transfer{std::move(*fetched)};
}

concurrency::Task<foundation::URLSessionResult> NetworkClient::load(foundation::URLRequest request) {
    auto loaded = co_await transfer(request);
    // No status check is made here: a 404 reply comes back as a success value.
    co_return std::move(loaded.result);
}

concurrency::Task<std::expected<RawReply, ApiError>> NetworkClient::send(foundation::URLRequest request) {
    auto loaded = co_await transfer(request);
    if (!loaded.result) {
        // A session that throws has no URL-loading code to report.
        std::optional<foundation::URLErrorCode> code;
        // When the session threw, code stays empty and networkError gets none.
        if (!loaded.sessionThrew) code = loaded.result.error().code;
        co_return std::unexpected(ApiError::networkError(code));
    }

    auto& body = loaded.result->first;
    const auto& response = loaded.result->second;
    const bool infoEnabled = logger_ && logger_->isInfoEnabled(LogTag::network);
    // Kept as a local copy so it can be moved into the RawReply at the end.
    HeaderDictionary headers = response.allHeaderFields();
    const int statusCode = response.statusCode();
    // Any status outside 200...299 is refused, redirect and informational codes included; a 304
    // gives requestFailed(304).
    if (statusCode < 200 || statusCode > 299) {
        if (logger_) {
            logger_->logError(LogTag::network, "Request failed.",
                              {{"method", request.httpMethod()},
                               {"url", loggableURL(request)},
                               {"statusCode", std::to_string(statusCode)},
                               {std::string(kTransactionId), replyTransactionId(headers, request)}},
                              true);
        }
        co_return std::unexpected(ApiError::requestFailed(statusCode));
    }

    if (infoEnabled) {
        LogMetadata metadata{{"method", request.httpMethod()},
                             {"url", loggableURL(request)},
                             {"statusCode", std::to_string(statusCode)},
                             {"responseSize", byteCount(body.size())},
                             {std::string(kTransactionId), replyTransactionId(headers, request)}};
        // The request id is added only when the server sent one.
        if (const auto found = headers.find(std::string(kRequestId)); found != headers.end()) {
            metadata.emplace_back(std::string(kRequestId), found->second);
        }
        logger_->logInfo(LogTag::network, "Received response", metadata);
    }
    // The body is moved out of the transfer's result, which nothing reads afterwards.
    co_return RawReply{std::move(body), std::move(headers)};
}

}  // namespace tvm
