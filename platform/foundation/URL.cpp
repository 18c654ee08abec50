/*
 * Wraps address text that has passed parseReference, and answers each component query by parsing
 * the stored text again rather than keeping the parse. make is the only public way to build one
 * from text, so a stored string always parses. Even so, every accessor checks the parse and falls
 * back to nothing, or to an empty path.
 */
#include "platform/foundation/URL.hpp"

#include "platform/foundation/URLParsing.hpp"

namespace foundation {

namespace up = urlparsing;

std::optional<URL> URL::make(std::string_view string) {
    if (!up::parseReference(string)) return std::nullopt;
    return URL(std::string(string));
}

std::optional<std::string> URL::scheme() const {
    auto view = up::parseReference(string_);
    if (!view || !view->has_scheme()) return std::nullopt;
    return std::string(view->scheme());
}

std::optional<std::string> URL::host() const {
    auto view = up::parseReference(string_);
    if (!view || !view->has_authority()) return std::nullopt;
    // The host and path are percent-decoded here, while the query and fragment below are returned
    // as written.
    return up::decode(view->encoded_host());
}

std::optional<int> URL::port() const {
    auto view = up::parseReference(string_);
    if (!view) return std::nullopt;
    return up::portOf(*view);
}

std::string URL::path() const {
    auto view = up::parseReference(string_);
    if (!view) return {};
    return up::decode(view->encoded_path());
}

std::optional<std::string> URL::query() const {
    auto view = up::parseReference(string_);
    if (!view || !view->has_query()) return std::nullopt;
    return std::string(view->encoded_query());
}

std::optional<std::string> URL::fragment() const {
    auto view = up::parseReference(string_);
    if (!view || !view->has_fragment()) return std::nullopt;
    return std::string(view->encoded_fragment());
}

std::string URL::stringWithoutQuery() const {
    // "?" and "#" cannot appear before the query in a valid URL, so the first of them ends the part
    // that is safe to show.
    return string_.substr(0, string_.find_first_of("?#"));
}

}  // namespace foundation
