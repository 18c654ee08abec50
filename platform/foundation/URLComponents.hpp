#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLError.hpp"
#include "platform/foundation/URLQueryItem.hpp"

namespace foundation {

/// A URL taken apart into its components, and put back together.
///
/// Parsing follows RFC 3986 as the platform does and refuses what `URL` refuses (see there).
///
/// Query items are percent-encoded when set, and decoded when read:
///  - left as they are: the unreserved characters (ASCII letters, digits, "-", ".", "_", "~") and the
///    other query-safe characters "/", "?", ":", "@", "!", "$", "'", "(", ")", "*", ",", ";";
///  - written as "%XX" (upper-case hexadecimal, per UTF-8 byte): everything else. That includes "&", "=",
///    "+" and "#" inside a name or value, which the platform leaves alone in some cases. We always
///    encode them, so a value from outside can never add items, end the query, or have its "+" read
///    as a space by the server;
///  - an item without a value is written as its bare name ("flag"); an empty value gives "flag=".
/// Reading splits the query at "&" and each item at its first "="; "+" stays "+".
class URLComponents {
public:
    URLComponents() = default;

    /// The components of `string`, or `badURL` when it is not a valid URL.
    static std::expected<URLComponents, URLError> parse(std::string_view string);
    explicit URLComponents(const URL& url);

    /// The one way every client builds a request address: `address` (a service's base address followed
    /// by the path) with `queryItems` as its query, in their order. With no items the address keeps
    /// whatever query it had (normally none, so no "?" is added); with items they replace it.
    /// Fails with `badURL` when the address does not parse or the result is no URL.
    static std::expected<URL, URLError> make(std::string_view address,
                                             const std::vector<URLQueryItem>& queryItems);
    /// As above, with the address being `base` followed by `path` as plain text.
    static std::expected<URL, URLError> make(std::string_view base, std::string_view path,
                                             const std::vector<URLQueryItem>& queryItems);

    const std::optional<std::string>& scheme() const noexcept { return scheme_; }
    /// Refuses (answers false, changes nothing) a scheme that is not ALPHA *( ALPHA / DIGIT / "+" / "-" / "."
    /// ).
    bool setScheme(std::optional<std::string> scheme);

    /// The host, percent-decoded; an IP literal keeps its brackets.
    std::optional<std::string> host() const;
    /// Sets the host, percent-encoding what a host name may not carry. An IP literal ("[::1]") is taken as
    /// given.
    void setHost(std::optional<std::string_view> host);
    const std::optional<std::string>& percentEncodedHost() const noexcept { return host_; }

    const std::optional<int>& port() const noexcept { return port_; }
    /// Refuses a port outside 0...65535.
    bool setPort(std::optional<int> port);

    /// The path, percent-decoded.
    std::string path() const;
    /// Sets the path, percent-encoding what a path may not carry ("?", "#", "%", a space, ...).
    void setPath(std::string_view path);
    const std::string& percentEncodedPath() const noexcept { return path_; }
    /// Refuses a path with characters a path may not carry or with a malformed escape.
    bool setPercentEncodedPath(std::string_view path);

    /// The query's items in order; nothing when there is no query, none for an empty query.
    std::optional<std::vector<URLQueryItem>> queryItems() const;
    /// Sets the query from `items` with the encoding rule above; nothing removes the query, an empty list
    /// leaves an empty one ("?").
    void setQueryItems(const std::optional<std::vector<URLQueryItem>>& items);
    const std::optional<std::string>& percentEncodedQuery() const noexcept { return query_; }
    /// Refuses a query with characters a query may not carry or with a malformed escape.
    bool setPercentEncodedQuery(std::optional<std::string_view> query);

    std::optional<std::string> fragment() const;
    void setFragment(std::optional<std::string_view> fragment);

    /// The text of the URL, or nothing when the components do not form one (a path not starting with
    /// "/" after a host, a path starting with "//" without one, a first path segment with ":" and no
    /// scheme).
    std::optional<std::string> string() const;
    std::optional<URL> url() const;

    friend bool operator==(const URLComponents&, const URLComponents&) = default;

private:
    std::optional<std::string> scheme_;
    std::optional<std::string> userInfo_;  // percent-encoded, without the "@"
    std::optional<std::string> host_;      // percent-encoded; present whenever there is an authority
    std::optional<int> port_;
    std::string path_;                     // percent-encoded
    std::optional<std::string> query_;     // percent-encoded, without "?"
    std::optional<std::string> fragment_;  // percent-encoded, without "#"
};

}  // namespace foundation
