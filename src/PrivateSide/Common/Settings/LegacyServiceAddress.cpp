/*
 * Builds and checks the per-project host of the legacy service and its https address. splitDomain
 * first separates an optional port from the domain. checkedHost then validates the characters of
 * both ids and the domain name, turns the project id into a label, joins the parts, and refuses a
 * host with an empty label. legacyServiceAddress adds the scheme, port and path through URL
 * components. legacyServiceAddressText repeats the same joining without any check.
 */
#include "PrivateSide/Common/Settings/LegacyServiceAddress.hpp"

#include <algorithm>
#include <charconv>

#include "platform/foundation/URLComponents.hpp"

namespace tvm {

namespace {

constexpr bool isAsciiDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

constexpr bool isAsciiLetterOrDigit(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isAsciiDigit(c);
}

constexpr bool isHostCharacter(char c) noexcept {
    return isAsciiLetterOrDigit(c) || c == '-' || c == '_' || c == '.';
}

bool holdsOnlyHostCharacters(std::string_view text) noexcept {
    for (const char c : text) {
        if (!isHostCharacter(c)) return false;
    }
    return true;
}

bool hasEmptyLabel(std::string_view host) noexcept {
    if (host.empty() || host.front() == '.' || host.back() == '.') return true;
    return host.find("..") != std::string_view::npos;
}

// Drops every '_' and lower-cases ASCII letters only, so "My_Proj" becomes "myproj"; an id made
// only of '_' becomes empty.
std::string projectLabel(std::string_view projectOrZoneId) {
    std::string label;
    label.reserve(projectOrZoneId.size());
    for (const char c : projectOrZoneId) {
        if (c == '_') continue;
        label += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return label;
}

struct Domain {
    std::string_view name;
    std::optional<int> port;
};

/// `name[:port]`, the port being 1 to 5 decimal digits within 0...65535.
std::optional<Domain> splitDomain(std::string_view domain) {
    const auto colon = domain.find(':');
    if (colon == std::string_view::npos) return Domain{domain, std::nullopt};
    const auto digits = domain.substr(colon + 1);
    // Digits alone: the number reader would also take a sign.
    if (digits.empty() || digits.size() > 5 || !std::ranges::all_of(digits, isAsciiDigit))
        return std::nullopt;
    int port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // At most five digits always fit in an int, so from_chars cannot overflow; the 65535 bound
    // refuses, for example, "99999".
    if (error != std::errc() || end != digits.data() + digits.size() || port > 65535) return std::nullopt;
    return Domain{domain.substr(0, colon), port};
}

std::optional<std::string> checkedHost(std::string_view projectOrZoneId, std::string_view brandId,
                                       std::string_view domainName) {
    if (!holdsOnlyHostCharacters(projectOrZoneId) || !holdsOnlyHostCharacters(brandId) ||
        !holdsOnlyHostCharacters(domainName)) {
        return std::nullopt;
    }
    std::string project = projectLabel(projectOrZoneId);
    // Checked after the label is made: an id like "__" passes the character check but yields an
    // empty label.
    if (project.empty() || brandId.empty()) return std::nullopt;
    std::string host = std::move(project);
    host += '-';
    host += brandId;
    host += '.';
    host += domainName;
    // Catches dots at the joins: a brand id ending in '.' gives "..", and an empty domain name
    // leaves a trailing dot.
    if (hasEmptyLabel(host)) return std::nullopt;
    return host;
}

}  // namespace

std::optional<std::string> legacyServiceHost(std::string_view projectOrZoneId, std::string_view brandId,
                                             std::string_view domain) {
    const auto parts = splitDomain(domain);
    if (!parts) return std::nullopt;
    return checkedHost(projectOrZoneId, brandId, parts->name);
}

std::optional<std::string> legacyServiceAddress(std::string_view projectOrZoneId, std::string_view brandId,
                                                std::string_view domain, std::string_view path) {
    const auto parts = splitDomain(domain);
    if (!parts) return std::nullopt;
    const auto host = checkedHost(projectOrZoneId, brandId, parts->name);
    if (!host) return std::nullopt;
    // A path must be empty or start with '/', so it cannot run into the host.
    if (!path.empty() && path.front() != '/') return std::nullopt;

    foundation::URLComponents components;
    components.setScheme("https");
    components.setHost(*host);
    // The port is set only when the domain named one; if setPort refuses it, the whole address is
    // refused.
    if (parts->port && !components.setPort(parts->port)) return std::nullopt;
    components.setPath(path);
    return components.string();
}

std::string legacyServiceAddressText(std::string_view projectOrZoneId, std::string_view brandId,
                                     std::string_view domain, std::string_view path) {
    // Keeps the domain with its port and skips every check, so it can show text that
    // legacyServiceAddress refused.
    std::string text = "https://";
    text += projectLabel(projectOrZoneId);
    text += '-';
    text += brandId;
    text += '.';
    text += domain;
    text += path;
    return text;
}

}  // namespace tvm
