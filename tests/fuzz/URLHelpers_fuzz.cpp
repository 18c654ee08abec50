// Addresses built from host and service text. The input is lines: an address as a host or a setting
// gives it, two ids from a service reply, a brand id, the legacy service's domain, then query items
// ("name=value", or a bare name).
//  - An address that parses comes apart into components that put it back together, and it takes any
//    query items, which read back percent-decoded to what was given.
//  - A component set from any text (path, fragment, host name) reads back as that text, also from the
//    address the components form.
//  - A request path with two ids that pass the path-segment check holds them as exactly those two
//    segments, and the request carries the given items; ids that fail the check build no request.
//  - A legacy service address names the host its ids form, with the domain's port and the given path.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrivateSide/Common/Network/PathSegment.hpp"
#include "PrivateSide/Common/Network/RequestFactory.hpp"
#include "PrivateSide/Common/Network/ServiceClient.hpp"
#include "PrivateSide/Common/RemoteLog/RemoteLogClient.hpp"
#include "PrivateSide/Common/Settings/LegacyServiceAddress.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/foundation/URLQueryItem.hpp"

namespace {

using foundation::URL;
using foundation::URLComponents;
using foundation::URLQueryItem;

constexpr std::string_view kServiceBase = "https://core.example.test";

struct Input {
    std::string_view address, firstId, secondId, brandId, domain;
    std::vector<URLQueryItem> items;
};

Input split(std::string_view text) {
    std::vector<std::string_view> lines;
    for (;;) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    lines.resize(std::max<std::size_t>(lines.size(), 5));
    Input input{lines[0], lines[1], lines[2], lines[3], lines[4], {}};
    for (std::size_t i = 5; i < lines.size(); ++i) {
        const auto equals = lines[i].find('=');
        if (equals == std::string_view::npos) {
            input.items.push_back({std::string(lines[i]), std::nullopt});
        } else {
            input.items.push_back(
                {std::string(lines[i].substr(0, equals)), std::string(lines[i].substr(equals + 1))});
        }
    }
    return input;
}

// The items a query written from `items` reads back as. A lone bare item with an empty name writes the
// empty query, which holds no items.
std::optional<std::vector<URLQueryItem>> itemsReadBack(const std::vector<URLQueryItem>& items) {
    if (items.empty()) return std::nullopt;
    if (items.size() == 1 && items[0].name.empty() && !items[0].value) return std::vector<URLQueryItem>{};
    return items;
}

// RFC 3986 pchar without percent escapes: what a path segment may hold as it is.
bool isPlainPathSegment(std::string_view text) {
    constexpr std::string_view kOthers = "-._~!$&'()*+,;=:@";
    return std::ranges::all_of(text, [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               kOthers.find(c) != std::string_view::npos;
    });
}

std::vector<std::string_view> segments(std::string_view path) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto slash = path.find('/');
        parts.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) return parts;
        path.remove_prefix(slash + 1);
    }
}

void addressComesApartAndTakesItems(const Input& input) {
    const auto url = URL::make(input.address);
    const auto built = URLComponents::make(input.address, input.items);
    TVM_FUZZ_CHECK(built.has_value() == url.has_value());
    if (!url) return;

    const URLComponents components(*url);
    TVM_FUZZ_CHECK(components.scheme() == url->scheme());
    TVM_FUZZ_CHECK(components.host() == url->host());
    TVM_FUZZ_CHECK(components.port() == url->port());
    TVM_FUZZ_CHECK(components.path() == url->path());
    TVM_FUZZ_CHECK(components.percentEncodedQuery() == url->query());
    const auto text = components.string();
    TVM_FUZZ_CHECK(text.has_value());
    const auto again = URLComponents::parse(*text);
    TVM_FUZZ_CHECK(again.has_value() && *again == components);

    // What may be logged is the address without query and fragment: still an address, the same path.
    const std::string loggable = url->stringWithoutQuery();
    if (!loggable.empty()) {
        const auto shown = URL::make(loggable);
        TVM_FUZZ_CHECK(shown && !shown->query() && !shown->fragment() && shown->path() == url->path());
    }

    const URLComponents withItems(*built);
    TVM_FUZZ_CHECK(withItems.path() == components.path() && withItems.host() == components.host());
    if (input.items.empty()) {
        TVM_FUZZ_CHECK(withItems.percentEncodedQuery() == components.percentEncodedQuery());
    } else {
        TVM_FUZZ_CHECK(withItems.queryItems() == itemsReadBack(input.items));
    }
}

void componentsReadBackWhatWasSet(std::string_view text) {
    URLComponents components;
    components.setScheme("https");
    components.setHost("h.example.test");
    const std::string path = "/" + std::string(text);
    components.setPath(path);
    components.setFragment(text);
    TVM_FUZZ_CHECK(components.path() == path && components.fragment() == std::string(text));
    const auto url = components.url();
    TVM_FUZZ_CHECK(url.has_value());
    const auto parsed = URLComponents::parse(url->absoluteString());
    TVM_FUZZ_CHECK(parsed && parsed->path() == path && parsed->fragment() == std::string(text));

    // A bracketed host is an IP literal, taken as given and checked when the address is formed.
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') return;
    URLComponents named;
    named.setScheme("https");
    named.setHost(text);
    TVM_FUZZ_CHECK(named.host() == std::string(text));
    const auto namedURL = named.url();
    TVM_FUZZ_CHECK(namedURL && namedURL->host() == std::string(text));
}

void requestPathHoldsTheIds(const Input& input) {
    const tvm::RequestFactory factory(nullptr, std::make_shared<const tvm::JSONCodec>(), {}, {});
    const std::string path =
        "/mobile-sdk/v1/project/" + std::string(input.firstId) + "/intercepts/" + std::string(input.secondId);
    const bool safe = tvm::isSafePathSegment(input.firstId) && tvm::isSafePathSegment(input.secondId);
    const auto request = tvm::makeServiceRequest(factory, std::string(kServiceBase), path, "GET", input.items,
                                                 tvm::serviceBaseHeaders(), safe);
    if (!safe) {
        TVM_FUZZ_CHECK(!request && request.error() == tvm::ApiError::invalidURL());
        return;
    }
    // What the check lets through is refused only by the address parser, never for plain segments.
    if (isPlainPathSegment(input.firstId) && isPlainPathSegment(input.secondId)) {
        TVM_FUZZ_CHECK(request.has_value());
    }
    if (!request) return;
    TVM_FUZZ_CHECK(request->url().has_value());
    const URLComponents sent(*request->url());
    TVM_FUZZ_CHECK(sent.host() == std::string("core.example.test") && !sent.port() && !sent.fragment());
    const std::vector<std::string_view> expected{"",           "mobile-sdk",  "v1", "project", input.firstId,
                                                 "intercepts", input.secondId};
    TVM_FUZZ_CHECK(segments(sent.percentEncodedPath()) == expected);
    TVM_FUZZ_CHECK(sent.queryItems() == itemsReadBack(input.items));
}

bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

void legacyAddressNamesItsHost(const Input& input) {
    constexpr std::string_view path = tvm::RemoteLogClient::logPath;
    const auto host = tvm::legacyServiceHost(input.firstId, input.brandId, input.domain);
    const auto address = tvm::legacyServiceAddress(input.firstId, input.brandId, input.domain, path);
    TVM_FUZZ_CHECK(address.has_value() == host.has_value());
    if (!host) return;

    // Ids that could change the address never get this far.
    TVM_FUZZ_CHECK(std::ranges::all_of(input.firstId, isHostCharacter) &&
                   std::ranges::all_of(input.brandId, isHostCharacter));
    TVM_FUZZ_CHECK(std::ranges::all_of(*host, isHostCharacter) && !host->empty() && host->front() != '.' &&
                   host->back() != '.' && host->find("..") == std::string::npos);
    const auto colon = input.domain.find(':');
    const std::string_view domainName = input.domain.substr(0, colon);
    TVM_FUZZ_CHECK(host->ends_with("-" + std::string(input.brandId) + "." + std::string(domainName)));

    const auto url = URL::make(*address);
    TVM_FUZZ_CHECK(url.has_value());
    TVM_FUZZ_CHECK(url->scheme() == std::string("https") && url->host() == *host && url->path() == path);
    TVM_FUZZ_CHECK(!url->query() && !url->fragment());
    TVM_FUZZ_CHECK(url->port().has_value() == (colon != std::string_view::npos));
    if (url->port()) {
        const std::string_view digits = input.domain.substr(colon + 1);
        int port = -1;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        TVM_FUZZ_CHECK(error == std::errc() && end == digits.data() + digits.size() && *url->port() == port);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input input = split(std::string_view(reinterpret_cast<const char*>(data), size));
    addressComesApartAndTakesItems(input);
    componentsReadBackWhatWasSet(input.firstId);
    requestPathHoldsTheIds(input);
    legacyAddressNamesItsHost(input);
    return 0;
}
