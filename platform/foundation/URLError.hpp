#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

/// The URL-loading error codes of the platform, with their raw values, so that code written against
/// the platform's numbers ("cancelled is -999") reads the same here.
enum class URLErrorCode : int {
    unknown = -1,
    cancelled = -999,
    badURL = -1000,
    timedOut = -1001,
    unsupportedURL = -1002,
    cannotFindHost = -1003,
    cannotConnectToHost = -1004,
    networkConnectionLost = -1005,
    httpTooManyRedirects = -1007,
    resourceUnavailable = -1008,
    notConnectedToInternet = -1009,
    badServerResponse = -1011,
    dataLengthExceedsMaximum = -1103,
    secureConnectionFailed = -1200,
    serverCertificateUntrusted = -1202,
};

/// The raw integer value of `code` (e.g. -1001).
constexpr int toRaw(URLErrorCode code) noexcept {
    return static_cast<int>(code);
}
/// The code whose raw value is `raw`, when it is one of ours.
std::optional<URLErrorCode> urlErrorCodeFromRaw(int raw) noexcept;
/// The code's name as the platform spells it ("timedOut").
std::string_view name(URLErrorCode code) noexcept;
/// The platform's description of the code ("The request timed out.").
std::string_view description(URLErrorCode code) noexcept;

/// A failed URL load: the platform's code plus a short detail from the transport. The detail never
/// holds the request's address (so an error can be logged without leaking a query).
struct URLError {
    URLErrorCode code = URLErrorCode::unknown;
    std::string detail;

    int rawCode() const noexcept { return toRaw(code); }
    /// "timedOut (-1001): The request timed out." followed by " [detail]" when there is one.
    std::string text() const;

    friend bool operator==(const URLError&, const URLError&) = default;
};

}  // namespace foundation
