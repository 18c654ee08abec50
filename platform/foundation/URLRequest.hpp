#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/URL.hpp"

namespace foundation {

/// Header fields in the order they were first set, names as first spelled.
using HTTPHeaderFields = std::vector<std::pair<std::string, std::string>>;

/// One HTTP request: address, method, header fields, body, timeout and cache policy.
///
/// Header names are compared ignoring case, as HTTP does: setting "content-type" after "Content-Type"
/// replaces the value and keeps one field, under the name as first spelled. A name that is not an HTTP
/// token, or a value holding CR, LF or NUL, is refused (the setter answers false), so no caller can
/// smuggle a header or a second request into the wire.
class URLRequest {
public:
    /// As on the platform. The session keeps no cache, so every policy loads from the network, except
    /// `returnCacheDataDontLoad`, which then has nothing to answer with.
    enum class CachePolicy {
        useProtocolCachePolicy = 0,
        reloadIgnoringLocalCacheData = 1,
        returnCacheDataElseLoad = 2,
        returnCacheDataDontLoad = 3,
        reloadIgnoringLocalAndRemoteCacheData = 4,
        reloadRevalidatingCacheData = 5,
    };

    static constexpr std::chrono::milliseconds defaultTimeoutInterval{60'000};

    URLRequest() = default;
    explicit URLRequest(URL url, CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy,
                        std::chrono::milliseconds timeoutInterval = defaultTimeoutInterval);

    const std::optional<URL>& url() const noexcept { return url_; }
    void setURL(std::optional<URL> url) { url_ = std::move(url); }

    /// "GET" unless set.
    const std::string& httpMethod() const noexcept { return method_; }
    /// Refuses a method that is not an HTTP token.
    bool setHTTPMethod(std::string method);

    /// Sets the field `field` to `value`, or removes it when `value` is nothing.
    bool setValue(std::optional<std::string_view> value, std::string_view field);
    /// Appends `value` to the field, joined with ", " when it is already set.
    bool addValue(std::string_view value, std::string_view field);
    /// The field's value, looked up ignoring case.
    std::optional<std::string> value(std::string_view field) const;
    const HTTPHeaderFields& allHTTPHeaderFields() const noexcept { return headers_; }

    const std::optional<std::vector<std::uint8_t>>& httpBody() const noexcept { return body_; }
    void setHTTPBody(std::optional<std::vector<std::uint8_t>> body) { body_ = std::move(body); }

    /// How long the transfer may go without receiving or sending any data before it fails with
    /// "timed out" (not a limit on the whole transfer, as on the platform).
    std::chrono::milliseconds timeoutInterval() const noexcept { return timeout_; }
    void setTimeoutInterval(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    CachePolicy cachePolicy() const noexcept { return cachePolicy_; }
    void setCachePolicy(CachePolicy policy) { cachePolicy_ = policy; }

    /// The body bytes a reply to this request may have, when lower than the session's own limit; a
    /// bigger reply fails as the session's limit fails it (`dataLengthExceedsMaximum`). None: the
    /// session's limit alone.
    std::optional<std::size_t> maximumResponseBytes() const noexcept { return maximumResponseBytes_; }
    void setMaximumResponseBytes(std::optional<std::size_t> limit) { maximumResponseBytes_ = limit; }

    /// True when `name` is an HTTP token (RFC 9110), so it may be a header name or a method.
    static bool isToken(std::string_view name) noexcept;
    /// True when `value` can be sent as a header value (no CR, LF or NUL).
    static bool isValidHeaderValue(std::string_view value) noexcept;

private:
    std::optional<URL> url_;
    std::string method_ = "GET";
    HTTPHeaderFields headers_;
    std::optional<std::vector<std::uint8_t>> body_;
    std::chrono::milliseconds timeout_ = defaultTimeoutInterval;
    CachePolicy cachePolicy_ = CachePolicy::useProtocolCachePolicy;
    std::optional<std::size_t> maximumResponseBytes_;
};

/// True when the header names `a` and `b` are equal ignoring ASCII case, as HTTP compares them.
bool headerNamesEqual(std::string_view a, std::string_view b) noexcept;

}  // namespace foundation
