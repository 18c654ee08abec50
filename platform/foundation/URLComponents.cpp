/*
 * Splits a parsed address into separately stored percent-encoded parts and lets each part be
 * changed under its own encoding rule. string joins the parts back into text and parses that text
 * again before url turns it into a URL. Setters that take already-encoded text or bounded values
 * check their input and answer false without changing anything, while the plain-text setters
 * encode instead. Both static make functions follow the same path: parse, replace the query,
 * string, then URL::make.
 */
#include "platform/foundation/URLComponents.hpp"

#include "platform/foundation/URLParsing.hpp"

namespace foundation {

namespace up = urlparsing;
using up::Part;

namespace {

// Applies the RFC 3986 scheme grammar: the first character must be a letter, and the loop checks
// it again along with the rest; "h2+x" passes, while "2x" and "" fail.
bool isValidScheme(std::string_view scheme) {
    if (scheme.empty()) return false;
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!alpha(scheme.front())) return false;
    for (char c : scheme) {
        if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

URLError badURL(std::string detail) {
    return URLError{URLErrorCode::badURL, std::move(detail)};
}

}  // namespace

std::expected<URLComponents, URLError> URLComponents::parse(std::string_view string) {
    // Unlike `URL`, components may be empty: "" parses to no components at all.
    if (string.empty()) return URLComponents();
    auto view = up::parseReference(string);
    if (!view) return std::unexpected(badURL("the address is not a valid URL"));
    URLComponents c;
    if (view->has_scheme()) c.scheme_ = std::string(view->scheme());
    // User info, host and port are read only under an authority, so "mailto:x" leaves all three
    // absent, and string then writes no "//".
    if (view->has_authority()) {
        if (view->has_userinfo()) c.userInfo_ = std::string(view->encoded_userinfo());
        c.host_ = std::string(view->encoded_host());
        c.port_ = up::portOf(*view);
    }
    c.path_ = std::string(view->encoded_path());
    if (view->has_query()) c.query_ = std::string(view->encoded_query());
    if (view->has_fragment()) c.fragment_ = std::string(view->encoded_fragment());
    return c;
}

URLComponents::URLComponents(const URL& url) {
    // A URL has been parsed already, so this cannot fail.
    if (auto parsed = parse(url.absoluteString())) *this = std::move(*parsed);
}

std::expected<URL, URLError> URLComponents::make(std::string_view address,
                                                 const std::vector<URLQueryItem>& queryItems) {
    if (address.empty()) return std::unexpected(badURL("the address is empty"));
    auto components = parse(address);
    if (!components) return std::unexpected(components.error());
    // An empty list leaves the parsed query alone instead of setting it to "", which would add a
    // bare "?".
    if (!queryItems.empty()) components->setQueryItems(queryItems);
    auto url = components->url();
    if (!url) return std::unexpected(badURL("the components do not form a URL"));
    return *url;
}

std::expected<URL, URLError> URLComponents::make(std::string_view base, std::string_view path,
                                                 const std::vector<URLQueryItem>& queryItems) {
    std::string address;
    address.reserve(base.size() + path.size());
    address.append(base).append(path);
    return make(address, queryItems);
}

bool URLComponents::setScheme(std::optional<std::string> scheme) {
    if (scheme && !isValidScheme(*scheme)) return false;
    scheme_ = std::move(scheme);
    return true;
}

std::optional<std::string> URLComponents::host() const {
    if (!host_) return std::nullopt;
    return up::decode(*host_);
}

void URLComponents::setHost(std::optional<std::string_view> host) {
    if (!host) {
        host_.reset();
        return;
    }
    // Only bracketed text is kept raw: "[::1]" is stored as is, while "a b" becomes "a%20b".
    if (host->size() >= 2 && host->front() == '[' && host->back() == ']') {
        host_ = std::string(*host);  // checked as a whole when the URL is formed
    } else {
        host_ = up::encode(*host, Part::host);
    }
}

bool URLComponents::setPort(std::optional<int> port) {
    if (port && (*port < 0 || *port > 65535)) return false;
    port_ = port;
    return true;
}

std::string URLComponents::path() const {
    return up::decode(path_);
}

void URLComponents::setPath(std::string_view path) {
    path_ = up::encode(path, Part::path);
}

bool URLComponents::setPercentEncodedPath(std::string_view path) {
    if (!up::isValidEncoded(path, Part::path)) return false;
    path_ = std::string(path);
    return true;
}

std::optional<std::vector<URLQueryItem>> URLComponents::queryItems() const {
    if (!query_) return std::nullopt;
    std::vector<URLQueryItem> items;
    // An empty query ("?") gives an empty list, not one item with an empty name.
    if (query_->empty()) return items;
    std::string_view rest = *query_;
    for (;;) {
        const auto amp = rest.find('&');
        const std::string_view item = rest.substr(0, amp);
        // Only the first "=" splits, so "a=b=c" gives name "a" and value "b=c"; an item without
        // "=" has no value, and "a&&b" yields an empty-named item between them.
        const auto eq = item.find('=');
        if (eq == std::string_view::npos) {
            items.push_back(URLQueryItem{up::decode(item), std::nullopt});
        } else {
            items.push_back(URLQueryItem{up::decode(item.substr(0, eq)), up::decode(item.substr(eq + 1))});
        }
        if (amp == std::string_view::npos) break;
        // Skipping past the "&" means a trailing "&" leaves an empty rest, which the next pass
        // turns into one more item with an empty name.
        rest.remove_prefix(amp + 1);
    }
    return items;
}

void URLComponents::setQueryItems(const std::optional<std::vector<URLQueryItem>>& items) {
    if (!items) {
        query_.reset();
        return;
    }
    std::string query;
    bool first = true;
    for (const auto& item : *items) {
        if (!first) query.push_back('&');
        first = false;
        // Names and values use the query-item rule, so a value "x&y=z" is written "x%26y%3Dz" and
        // stays one item.
        query += up::encode(item.name, Part::queryItem);
        if (item.value) {
            query.push_back('=');
            query += up::encode(*item.value, Part::queryItem);
        }
    }
    query_ = std::move(query);
}

bool URLComponents::setPercentEncodedQuery(std::optional<std::string_view> query) {
    if (query && !up::isValidEncoded(*query, Part::query)) return false;
    query_ = query ? std::optional<std::string>(std::string(*query)) : std::nullopt;
    return true;
}

std::optional<std::string> URLComponents::fragment() const {
    if (!fragment_) return std::nullopt;
    return up::decode(*fragment_);
}

void URLComponents::setFragment(std::optional<std::string_view> fragment) {
    fragment_ = fragment ? std::optional<std::string>(up::encode(*fragment, Part::fragment)) : std::nullopt;
}

std::optional<std::string> URLComponents::string() const {
    const bool hasAuthority = host_ || userInfo_ || port_;
    // With an authority the path must be empty or start with "/", since "//h" followed by "p"
    // would read back as host "hp".
    if (hasAuthority && !path_.empty() && path_.front() != '/') return std::nullopt;
    if (!hasAuthority && path_.starts_with("//")) return std::nullopt;
    if (!scheme_ && !hasAuthority) {
        // Without a scheme, a ":" in the first segment would be read back as one.
        const auto segmentEnd = path_.find('/');
        if (path_.substr(0, segmentEnd).find(':') != std::string::npos) return std::nullopt;
    }
    std::string text;
    if (scheme_) text.append(*scheme_).push_back(':');
    if (hasAuthority) {
        text.append("//");
        if (userInfo_) text.append(*userInfo_).push_back('@');
        if (host_) text.append(*host_);
        if (port_) text.append(":").append(std::to_string(*port_));
    }
    text.append(path_);
    if (query_) text.append("?").append(*query_);
    if (fragment_) text.append("#").append(*fragment_);
    // Parsing the result back catches what the parts cannot check alone (a malformed IP literal).
    if (!text.empty() && !up::parseReference(text)) return std::nullopt;
    return text;
}

std::optional<URL> URLComponents::url() const {
    auto text = string();
    if (!text) return std::nullopt;
    // string has already parsed this text, so URL::make fails here only for "".
    return URL::make(*text);
}

}  // namespace foundation
