/*
 * Maps each error code to its platform name and description through one constant table, and builds
 * a URLError's log text from them. Each lookup scans the table linearly, and a code that has no
 * row is answered with the first entry, unknown.
 */
#include "platform/foundation/URLError.hpp"

#include <array>

namespace foundation {
namespace {

// One row of the table: a code with its name and description as views of string literals.
struct Entry {
    URLErrorCode code;
    std::string_view name;
    std::string_view description;
};

// One table for codes, names and texts, so they cannot drift apart.
constexpr std::array kEntries{
    Entry{URLErrorCode::unknown, "unknown", "An unknown error occurred."},
    Entry{URLErrorCode::cancelled, "cancelled", "cancelled"},
    Entry{URLErrorCode::badURL, "badURL", "bad URL"},
    Entry{URLErrorCode::timedOut, "timedOut", "The request timed out."},
    Entry{URLErrorCode::unsupportedURL, "unsupportedURL", "unsupported URL"},
    Entry{URLErrorCode::cannotFindHost, "cannotFindHost",
          "A server with the specified hostname could not be found."},
    Entry{URLErrorCode::cannotConnectToHost, "cannotConnectToHost", "Could not connect to the server."},
    Entry{URLErrorCode::networkConnectionLost, "networkConnectionLost", "The network connection was lost."},
    Entry{URLErrorCode::httpTooManyRedirects, "httpTooManyRedirects", "too many HTTP redirects"},
    Entry{URLErrorCode::resourceUnavailable, "resourceUnavailable", "resource unavailable"},
    Entry{URLErrorCode::notConnectedToInternet, "notConnectedToInternet",
          "The Internet connection appears to be offline."},
    Entry{URLErrorCode::badServerResponse, "badServerResponse", "bad server response"},
    Entry{URLErrorCode::dataLengthExceedsMaximum, "dataLengthExceedsMaximum",
          "resource exceeds maximum size"},
    Entry{URLErrorCode::secureConnectionFailed, "secureConnectionFailed",
          "An SSL error has occurred and a secure connection to the server cannot be made."},
    Entry{URLErrorCode::serverCertificateUntrusted, "serverCertificateUntrusted",
          "The certificate for this server is invalid."},
};

const Entry& entry(URLErrorCode code) noexcept {
    for (const auto& e : kEntries) {
        if (e.code == code) return e;
    }
    // Reached only for a value cast into the enum that has no row, e.g.
    // static_cast<URLErrorCode>(-5), which then reads as unknown instead of failing.
    return kEntries.front();
}

}  // namespace

std::optional<URLErrorCode> urlErrorCodeFromRaw(int raw) noexcept {
    for (const auto& e : kEntries) {
        // Compares raw values, so 1000 without its sign, and -1006, which has no row, both give
        // nothing.
        if (toRaw(e.code) == raw) return e.code;
    }
    return std::nullopt;
}

std::string_view name(URLErrorCode code) noexcept {
    return entry(code).name;
}

std::string_view description(URLErrorCode code) noexcept {
    return entry(code).description;
}

std::string URLError::text() const {
    const auto& e = entry(code);
    std::string result;
    result.append(e.name).append(" (").append(std::to_string(rawCode())).append("): ").append(e.description);
    // For code timedOut and detail "reset" this gives "timedOut (-1001): The request timed out.
    // [reset]", and an empty detail adds no brackets. rawCode prints the code's own value even
    // when the table lookup fell back to unknown.
    if (!detail.empty()) result.append(" [").append(detail).append("]");
    return result;
}

}  // namespace foundation
