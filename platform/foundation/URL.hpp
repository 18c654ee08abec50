#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

/// An address that has been checked against RFC 3986: an absolute URL ("https://host/path?query") or
/// a relative reference ("/path"). Immutable; the text is kept exactly as given.
///
/// Refused, as the platform refuses them: the empty text, a space or any of `"<>\^`{|}`, control and
/// non-ASCII characters, a "%" not followed by two hexadecimal digits, an authority that does not parse
/// (a bad IP literal, a port that is not a number or is above 65535).
class URL {
public:
    /// The URL of `string`, or nothing when it is not a valid URL.
    static std::optional<URL> make(std::string_view string);

    const std::string& absoluteString() const noexcept { return string_; }

    /// The scheme as written ("https"), when there is one.
    std::optional<std::string> scheme() const;
    /// The host, percent-decoded; an IP literal keeps its brackets ("[::1]"). Empty for "file:///x";
    /// nothing when the URL has no authority.
    std::optional<std::string> host() const;
    std::optional<int> port() const;
    /// The path, percent-decoded.
    std::string path() const;
    /// The query as written (percent-encoded), without its "?".
    std::optional<std::string> query() const;
    /// The fragment as written, without its "#".
    std::optional<std::string> fragment() const;

    /// The address without its query and fragment: what may be written to a log, since a query can
    /// carry keys.
    std::string stringWithoutQuery() const;

    friend bool operator==(const URL&, const URL&) = default;
    friend auto operator<=>(const URL&, const URL&) = default;

private:
    explicit URL(std::string string) : string_(std::move(string)) {}
    std::string string_;
};

}  // namespace foundation
