/*
 * Holds the single Boost.URL-based parse that URL and URLComponents both use, tightened by two
 * extra checks, together with the per-part character classes behind percent-encoding, validating
 * and decoding. The classes are built from RFC 3986's unreserved, sub-delims and pchar sets.
 * isAllowed picks one class for each Part, and both encode and isValidEncoded consult it, so
 * changing a case changes what gets escaped and what gets refused together.
 */
#include "platform/foundation/URLParsing.hpp"

#include <boost/url/parse.hpp>
#include <charconv>

namespace foundation::urlparsing {
namespace {

bool isUnreserved(unsigned char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool isSubDelim(unsigned char c) noexcept {
    switch (c) {
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':
            return true;
        default:
            return false;
    }
}

bool isPchar(unsigned char c) noexcept {
    return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@';
}

// Answers -1 for any non-hex character, which is how callers tell an escape from a literal "%".
int hexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<boost::urls::url_view> parseReference(std::string_view text) noexcept {
    if (text.empty()) return std::nullopt;
    auto parsed = boost::urls::parse_uri_reference(boost::urls::string_view(text.data(), text.size()));
    if (!parsed) return std::nullopt;
    // The returned view refers to the characters of text, so it must not outlive the string it was
    // parsed from.
    const auto& view = *parsed;
    // Boost.URL 1.81 ends the authority early on some malformed ones ("http://a:b:c/" comes back as host
    // "a" and path "b:c/"); RFC 3986 wants a path after an authority to be empty or start with "/".
    if (view.has_authority() && !view.encoded_path().empty() && view.encoded_path().front() != '/') {
        return std::nullopt;
    }
    // An empty port ("h:") is let through, but a present one must pass portOf, so "h:70000" fails.
    if (view.has_port() && !view.port().empty() && !portOf(view)) return std::nullopt;
    return view;
}

std::optional<int> portOf(const boost::urls::url_view& view) noexcept {
    if (!view.has_port()) return std::nullopt;
    const auto text = view.port();
    // Text longer than five characters cannot be at most 65535, and this limit also keeps
    // from_chars clear of int overflow.
    if (text.empty() || text.size() > 5) return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > 65535) return std::nullopt;
    return value;
}

std::string decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "%" without two hex digits after it is copied literally, so "%zz" and a trailing "%4"
        // stay as written; decoded bytes are not checked for UTF-8.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool isAllowed(Part part, unsigned char c) noexcept {
    switch (part) {
        case Part::host:
            return isUnreserved(c) || isSubDelim(c);
        case Part::path:
            return isPchar(c) || c == '/';
        case Part::query:
        case Part::fragment:
            return isPchar(c) || c == '/' || c == '?';
        case Part::queryItem:
            // Query-safe characters minus the ones that give a query its structure ("&", "=", and "+",
            // which some servers read as a space) and "#", which would end it.
            return isUnreserved(c) || c == '/' || c == '?' || c == ':' || c == '@' || c == '!' || c == '$' ||
                   c == '\'' || c == '(' || c == ')' || c == '*' || c == ',' || c == ';';
    }
    return false;
}

std::string encode(std::string_view text, Part part) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isAllowed(part, c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            // The high and low nibbles index the table: a space (0x20) becomes "%20" and a byte
            // 0xC3 becomes "%C3", each UTF-8 byte on its own.
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

bool isValidEncoded(std::string_view text, Part part) noexcept {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            // Each "%" must be followed by two hex digits, which are then skipped; lower-case
            // escapes such as "%2f" are accepted.
            if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0) return false;
            i += 2;
        } else if (!isAllowed(part, c)) {
            return false;
        }
    }
    return true;
}

}  // namespace foundation::urlparsing
