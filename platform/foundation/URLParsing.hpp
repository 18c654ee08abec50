#pragma once

// Internal to the URL types: the one RFC 3986 parser and the percent-encoding rules they share.

#include <boost/url/url_view.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace foundation::urlparsing {

/// Parses a URI reference with Boost.URL and adds the checks RFC 3986 leaves to the scheme: a port must
/// fit in 16 bits. Nothing for the empty text, which is no address at all.
std::optional<boost::urls::url_view> parseReference(std::string_view text) noexcept;

/// The port of a parsed reference, when it has a non-empty one.
std::optional<int> portOf(const boost::urls::url_view& view) noexcept;

/// Percent-decodes `text`, which must hold only valid escapes.
std::string decode(std::string_view text);

/// Which characters a part of a URL may carry unencoded.
enum class Part { host, path, queryItem, query, fragment };

bool isAllowed(Part part, unsigned char c) noexcept;

/// Writes every byte of `text` that `part` does not allow as "%XX" (upper-case hexadecimal).
std::string encode(std::string_view text, Part part);

/// True when `text` is already valid for `part`: only allowed characters and well-formed escapes.
bool isValidEncoded(std::string_view text, Part part) noexcept;

}  // namespace foundation::urlparsing
